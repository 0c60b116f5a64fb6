#pragma once

#include "Bitmap.h"

// The one conversion between the model's pixels and the file's: premultiplied,
// interleaved RGBA in, four un-premultiplied planes out.
class PsdPlanes {
public:
    // Writes four planes of prefixZeros zero bytes followed by one byte per
    // pixel (rows from the top, each left to right) to dst, which must hold
    // 4 * (width * height + prefixZeros) bytes. Plane order: alpha, red,
    // green, blue when swizzled, else red, green, blue, alpha. One pass over
    // the pixels.
    static void fill(const Bitmap& image, char* dst, int prefixZeros, bool swizzleChannels);

    // A colour sample c of a pixel with alpha a, un-premultiplied:
    // c / (a / 255.0) in doubles, truncated; 0 where a is 0, at most 255.
    static uint8_t unpremultiplied(uint8_t c, uint8_t a);
};
