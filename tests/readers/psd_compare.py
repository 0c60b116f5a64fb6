"""Compares psd-tools' composite of a PSD's layers with a reference picture.

Usage: psd_compare.py FILE.psd REFERENCE.png [DIFF.png]

The layers are composited by psd-tools (not the file's merged image), laid on
white and compared with the reference (also laid on white). Prints JSON:
the share of pixels whose red, green and blue all lie within 2 levels, the
largest difference, and both sizes. With DIFF.png, pixels that differ by
more than 2 levels are painted red on a faded copy of the reference.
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


def main():
    psd = PSDImage.open(sys.argv[1])
    color, _, alpha = composite(psd, color=1.0, alpha=0.0, force=True)
    layers = np.rint(255.0 * (color * alpha + (1.0 - alpha)))[:, :, :3]
    reference = np.rint(on_white(np.asarray(Image.open(sys.argv[2]).convert("RGBA"))))
    result = {"psdSize": [int(layers.shape[1]), int(layers.shape[0])],
              "referenceSize": [int(reference.shape[1]), int(reference.shape[0])]}
    if layers.shape != reference.shape:
        result["within2"] = 0.0
        print(json.dumps(result))
        return
    diff = np.abs(layers - reference).max(axis=2)
    result["within2"] = float((diff <= 2).mean())
    result["maxDiff"] = int(diff.max())
    if len(sys.argv) > 3:
        faded = (reference * 0.3 + 255 * 0.7).astype(np.uint8)
        faded[diff > 2] = [255, 0, 0]
        Image.fromarray(faded).save(sys.argv[3])
    print(json.dumps(result))


if __name__ == "__main__":
    main()
