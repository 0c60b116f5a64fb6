// Reads a PSD file with ag-psd in strict mode and prints what it found as
// JSON. Usage: node ag_psd_read.js FILE
// Layers are listed bottom to top, groups with their children. Pixel data is
// not decoded, so no canvas is needed.
'use strict';
const fs = require('fs');
const { readPsd } = require('ag-psd');

function layerInfo(layer) {
  const info = {
    name: layer.name,
    opacity: layer.opacity,
    hidden: !!layer.hidden,
    top: layer.top, left: layer.left, bottom: layer.bottom, right: layer.right,
  };
  if (layer.children) info.children = layer.children.map(layerInfo);
  if (layer.text) {
    const style = layer.text.style || {};
    info.text = {
      text: layer.text.text,
      font: style.font ? style.font.name : null,
      fontSize: style.fontSize,
      fillColor: style.fillColor || null,
      transform: layer.text.transform || null,
      shapeType: layer.text.shapeType || null,
      boxBounds: layer.text.boxBounds || null,
    };
  }
  return info;
}

const buffer = fs.readFileSync(process.argv[2]);
const psd = readPsd(buffer, {
  skipLayerImageData: true,
  skipCompositeImageData: true,
  skipThumbnail: true,
  strict: true,
});
process.stdout.write(JSON.stringify({
  width: psd.width,
  height: psd.height,
  channels: psd.channels,
  bitsPerChannel: psd.bitsPerChannel,
  colorMode: psd.colorMode,
  layers: (psd.children || []).map(layerInfo),
}));
