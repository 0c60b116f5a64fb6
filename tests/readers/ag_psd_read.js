// Reads a PSD file with ag-psd in strict mode and prints what it found as
// JSON. Usage: node ag_psd_read.js FILE [--pixels]
// Layers are listed bottom to top, groups with their children, each with its
// blend mode as ag-psd names it ("pass through" for a pass-through group). Pixel data is
// only decoded with --pixels, into plain RGBA arrays (no canvas needed): each
// pixel layer then reports the SHA-1 of its RGBA bytes as "pixels", and the
// document the SHA-1 of its merged image as "merged".
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const { initializeCanvas, readPsd } = require('ag-psd');

// Decoded pixels go into plain arrays; nothing here draws on a canvas.
initializeCanvas(() => { throw new Error('no canvas'); },
                 (width, height) => ({ width, height, data: new Uint8ClampedArray(width * height * 4) }));

const pixels = process.argv.slice(3).includes('--pixels');

function sha1(imageData) {
  return crypto.createHash('sha1').update(Buffer.from(imageData.data.buffer, imageData.data.byteOffset,
                                                      imageData.data.byteLength)).digest('hex');
}

function layerInfo(layer) {
  const info = {
    name: layer.name,
    opacity: layer.opacity,
    blendMode: layer.blendMode,
    hidden: !!layer.hidden,
    top: layer.top, left: layer.left, bottom: layer.bottom, right: layer.right,
  };
  if (layer.children) info.children = layer.children.map(layerInfo);
  if (layer.artboard) {
    info.artboard = { rect: layer.artboard.rect, presetName: layer.artboard.presetName,
                      backgroundType: layer.artboard.backgroundType };
  }
  if (pixels && layer.imageData) info.pixels = sha1(layer.imageData);
  if (layer.mask) {
    info.mask = { top: layer.mask.top, left: layer.mask.left, bottom: layer.mask.bottom, right: layer.mask.right,
                  defaultColor: layer.mask.defaultColor };
  }
  if (layer.vectorMask) {
    const stroke = layer.vectorStroke;
    info.shape = {
      fill: layer.vectorFill ? layer.vectorFill.color : null,
      gradient: layer.vectorFill && layer.vectorFill.type === 'solid' ? {
        style: layer.vectorFill.style, angle: layer.vectorFill.angle, scale: layer.vectorFill.scale,
        stops: layer.vectorFill.colorStops.map(stop => ({ color: stop.color, location: stop.location })),
      } : null,
      knots: layer.vectorMask.paths.map(path => path.knots.map(knot => knot.points)),
      stroke: stroke ? { width: stroke.lineWidth, alignment: stroke.lineAlignment,
                         color: stroke.content ? stroke.content.color : null, fillEnabled: stroke.fillEnabled } : null,
    };
  }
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
      justification: (layer.text.paragraphStyle || {}).justification || null,
      tracking: style.tracking,
      underline: style.underline,
      strikethrough: style.strikethrough,
      fontCaps: style.fontCaps,
    };
  }
  return info;
}

const buffer = fs.readFileSync(process.argv[2]);
const psd = readPsd(buffer, {
  skipLayerImageData: !pixels,
  skipCompositeImageData: !pixels,
  useImageData: true,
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
  merged: pixels && psd.imageData ? sha1(psd.imageData) : null,
}));
