"""Reads a PSD file with psd-tools and prints what it found as JSON.

Usage: psd_tools_read.py FILE [--composite] [--pixels]

Layers are listed bottom to top, groups with their children. With
--composite, psd-tools also composites the layers, the result is laid on
white and compared with the file's merged image; the largest difference of
any red, green or blue sample is reported as compositeMaxDiff, the mean
signed difference as compositeMeanDiff, the share of pixels whose samples all
lie within 2 levels as compositeWithin2. With --pixels, each pixel layer
reports the SHA-1 of its decoded RGBA bytes as "pixels", and the document the
SHA-1 of its merged image's RGBA bytes as "merged". The compression code of
the merged image and of each pixel layer's channels is reported as
"compression" (0 raw, 1 run-length).
"""
import hashlib
import json
import sys

from psd_tools import PSDImage


def text_info(layer):
    engine = layer.engine_dict
    resources = layer.resource_dict
    style = engine["StyleRun"]["RunArray"][0]["StyleSheet"]["StyleSheetData"]
    paragraph = engine["ParagraphRun"]["RunArray"][0]["ParagraphSheet"]["Properties"]
    fonts = resources["FontSet"]
    shape = engine["Rendered"]["Shapes"]["Children"][0]["Cookie"]["Photoshop"]
    info = {
        "text": layer.text,
        "engineText": engine["Editor"]["Text"].value,
        "font": fonts[int(style["Font"])]["Name"].value,
        "fontSize": float(style["FontSize"]),
        "leading": float(style["Leading"]),
        "fillColor": [float(v) for v in style["FillColor"]["Values"]],
        "runLength": [int(v) for v in engine["StyleRun"]["RunLengthArray"]],
        "shapeType": int(shape["ShapeType"]),
        "transform": [float(v) for v in layer.transform],
        "justification": int(paragraph["Justification"]),
        "tracking": int(style["Tracking"]),
        "underline": bool(style["Underline"]),
        "strikethrough": bool(style["Strikethrough"]),
        "fontCaps": int(style["FontCaps"]),
    }
    if "BoxBounds" in shape:
        info["boxBounds"] = [float(v) for v in shape["BoxBounds"]]
    return info


def shape_info(layer):
    from psd_tools.constants import Tag
    info = {
        "knots": [[[float(v) for v in knot.preceding], [float(v) for v in knot.anchor],
                   [float(v) for v in knot.leaving]] for path in layer.vector_mask.paths for knot in path],
    }
    fill = layer.tagged_blocks.get_data(Tag.SOLID_COLOR_SHEET_SETTING)
    if fill is not None:
        color = fill.get(b"Clr ")
        info["fill"] = [float(color[key]) for key in (b"Rd  ", b"Grn ", b"Bl  ")]
    gradient = layer.tagged_blocks.get_data(Tag.GRADIENT_FILL_SETTING)
    if gradient is not None:
        stops = gradient.get(b"Grad").get(b"Clrs")
        info["gradient"] = {
            "type": gradient.get(b"Type").enum.decode("ascii"),
            "angle": float(gradient.get(b"Angl")),
            "stops": [{"location": int(stop.get(b"Lctn")),
                       "color": [float(stop.get(b"Clr ")[key]) for key in (b"Rd  ", b"Grn ", b"Bl  ")]}
                      for stop in stops],
        }
    if layer.has_stroke():
        stroke = layer.stroke
        info["stroke"] = {"width": float(stroke.line_width), "alignment": str(stroke.line_alignment),
                          "enabled": bool(stroke.enabled), "fillEnabled": bool(stroke.fill_enabled)}
    return info


def sha1(image):
    return hashlib.sha1(image.convert("RGBA").tobytes()).hexdigest()


def layer_info(layer, pixels):
    info = {
        "name": layer.name,
        "kind": layer.kind,
        "opacity": int(layer.opacity),
        "blendMode": layer.blend_mode.name,
        "visible": bool(layer.visible),
        "bbox": list(layer.bbox),
    }
    if layer.is_group():
        info["children"] = [layer_info(child, pixels) for child in layer]
    else:
        info["compression"] = [int(channel.compression) for channel in layer._channels]
        if pixels:
            info["pixels"] = sha1(layer.topil())
    if layer.kind == "type":
        info["textLayer"] = text_info(layer)
    if layer.has_vector_mask():
        info["shape"] = shape_info(layer)
    if layer.has_mask():
        info["mask"] = list(layer.mask.bbox)
    return info


def composite_difference(psd):
    import numpy as np
    from psd_tools.composite import composite

    merged = np.asarray(psd.topil().convert("RGB"), dtype=np.int32)
    # psd-tools' own compositing in floats, laid on white and rounded once.
    color, _, alpha = composite(psd, color=1.0, alpha=0.0, force=True)
    over_white = np.rint(255.0 * (color * alpha + (1.0 - alpha))).astype(np.int32)
    if not merged.size:
        return 0, 0.0, 1.0
    difference = over_white - merged
    within2 = float((np.abs(difference).max(axis=2) <= 2).mean())
    return int(np.abs(difference).max()), float(difference.mean()), within2


def read(path, pixels=False, with_composite=False):
    psd = PSDImage.open(path)
    result = {
        "width": psd.width,
        "height": psd.height,
        "channels": psd.channels,
        "depth": psd.depth,
        "colorMode": int(psd.color_mode),
        "compression": int(psd._record.image_data.compression),
        "layers": [layer_info(layer, pixels) for layer in psd],
    }
    if pixels:
        result["merged"] = sha1(psd.topil())
    if with_composite:
        (result["compositeMaxDiff"], result["compositeMeanDiff"],
         result["compositeWithin2"]) = composite_difference(psd)
    return result


def main():
    result = read(sys.argv[1], "--pixels" in sys.argv[2:], "--composite" in sys.argv[2:])
    json.dump(result, sys.stdout, ensure_ascii=True)


if __name__ == "__main__":
    main()
