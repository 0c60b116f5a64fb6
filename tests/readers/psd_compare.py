"""Compares psd-tools' composite of a PSD's layers with a reference picture.

Usage: psd_compare.py FILE.psd REFERENCE.png [DIFF.png] [--merged]

The layers are composited by psd-tools (not the file's merged image), laid on
white and compared with the reference (also laid on white). Prints JSON:
the share of pixels whose red, green and blue all lie within 2 levels, the
largest difference, and both sizes. With DIFF.png, pixels that differ by
more than 2 levels are painted red on a faded copy of the reference.

psd-tools draws fill layers from their fill settings and vector masks; a
file with fill layers is also composited from every layer's pixels, as
readers that know no fill layers show it ("pixelsWithin2").

With --merged, the same composite is also compared with the file's merged
image (the picture readers show without compositing layers): its largest
and mean signed difference and its share of pixels within 2 levels
("compositeMaxDiff", "compositeMeanDiff", "compositeWithin2").
"""
import json
import sys

import numpy as np
from PIL import Image
from psd_tools import PSDImage
from psd_tools.composite import composite


def on_white(rgba):
    rgba = rgba.astype(np.float64)
    if rgba.shape[2] == 3:
        return rgba
    alpha = rgba[:, :, 3:4] / 255.0
    return rgba[:, :, :3] * alpha + 255.0 * (1.0 - alpha)


def on_white_composite(psd, force):
    color, _, alpha = composite(psd, color=1.0, alpha=0.0, force=force)
    return np.rint(255.0 * (color * alpha + (1.0 - alpha)))[:, :, :3]


def within2(a, b):
    return float((np.abs(a - b).max(axis=2) <= 2).mean())


def merged_difference(psd, layers):
    merged = np.asarray(psd.topil().convert("RGB"), dtype=np.float64)
    if not merged.size or merged.shape != layers.shape:
        return {"compositeMaxDiff": 0, "compositeMeanDiff": 0.0, "compositeWithin2": 1.0 if not merged.size else 0.0}
    difference = layers - merged
    return {"compositeMaxDiff": int(np.abs(difference).max()), "compositeMeanDiff": float(difference.mean()),
            "compositeWithin2": within2(layers, merged)}


def compare(psd_path, reference_path, diff_path=None, merged=False):
    """The comparison as a dictionary; psd-tools composites the layers once."""
    psd = PSDImage.open(psd_path)
    layers = on_white_composite(psd, True)
    reference = np.rint(on_white(np.asarray(Image.open(reference_path).convert("RGBA"))))
    result = {"psdSize": [int(layers.shape[1]), int(layers.shape[0])],
              "referenceSize": [int(reference.shape[1]), int(reference.shape[0])]}
    if merged:
        result.update(merged_difference(psd, layers))
    if layers.shape != reference.shape:
        result["within2"] = 0.0
        return result
    diff = np.abs(layers - reference).max(axis=2)
    result["within2"] = float((diff <= 2).mean())
    if any(layer.kind in ("solidcolorfill", "gradientfill") for layer in psd.descendants()):
        result["pixelsWithin2"] = within2(on_white_composite(psd, False), reference)
    result["maxDiff"] = int(diff.max())
    if diff_path:
        faded = (reference * 0.3 + 255 * 0.7).astype(np.uint8)
        faded[diff > 2] = [255, 0, 0]
        Image.fromarray(faded).save(diff_path)
    return result


def main():
    arguments = [a for a in sys.argv[1:] if not a.startswith("--")]
    result = compare(arguments[0], arguments[1], arguments[2] if len(arguments) > 2 else None, "--merged" in sys.argv)
    print(json.dumps(result))


if __name__ == "__main__":
    main()
