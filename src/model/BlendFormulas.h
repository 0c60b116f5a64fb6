#pragma once

#include "model/BlendMode.h"

// The blend functions B(backdrop, source) of the W3C compositing formulas, on
// un-premultiplied colour from 0 to 1. Separable modes work per channel; hue,
// saturation, color and luminosity work on the whole colour.
struct BlendColor {
    float r = 0, g = 0, b = 0;
};

BlendColor blendColors(BlendMode mode, BlendColor backdrop, BlendColor source);

// One premultiplied RGBA pixel from 0 to 1.
struct BlendPixel {
    float r = 0, g = 0, b = 0, a = 0;
};

// The source pixel composited over the backdrop pixel with the mode (both
// premultiplied): co = cs (1 - ab) + cb (1 - as) + as ab B(Cb, Cs),
// ao = as + ab - as ab; PlusLighter adds the premultiplied pixels, clamped.
BlendPixel compositePixel(BlendMode mode, BlendPixel backdrop, BlendPixel source);
