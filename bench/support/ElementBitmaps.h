#pragma once

#include "model/Bitmap.h"

#include <random>

// Bitmaps that look like rendered page elements, for benchmarks: kind 0 an
// opaque box with soft edges, kind 1 a translucent panel, kind 2 sparse
// glyph-like pixels. Width and height are drawn from [40, maxWidth] and
// [16, maxHeight].
BitmapPtr makeElementBitmap(std::mt19937& rng, int kind, int maxWidth, int maxHeight);
