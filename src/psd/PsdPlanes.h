#pragma once

#include "model/Bitmap.h"

// The one conversion between the model's pixels and the file's: premultiplied,
// interleaved RGBA in, four un-premultiplied planes out.
class PsdPlanes {
public:
    // Writes four planes of prefixZeros zero bytes followed by one byte per
    // pixel (rows from the top, each left to right) to dst, which must hold
    // 4 * (width * height + prefixZeros) bytes. Plane order: alpha, red,
    // green, blue when swizzled, else red, green, blue, alpha. One pass over
    // the pixels.
    // A colour sample c under alpha a becomes c / (a / 255.0) in doubles,
    // truncated (0 where a is 0, at most 255), looked up in a table.
    static void fill(const Bitmap& image, char* dst, int prefixZeros, bool swizzleChannels);
    // The same for `rows` rows from firstRow, without prefixes, in the order
    // red, green, blue, alpha: dst holds 4 * width * rows bytes.
    static void fillRows(const Bitmap& image, int64_t firstRow, int64_t rows, char* dst);
};
