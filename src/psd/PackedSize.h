#pragma once

#include "model/Bitmap.h"

#include <cstdint>

// What a layer's channels take in a document, run-length coded (PackBits,
// row by row) or raw, and which layers are packed whatever the writer is
// asked: those that pack to a small part of their raw size (a layer of one
// colour, a page's plain background thousands of pixels tall).
namespace PackedSize {

// The packed size of the bitmap's four channels, estimated in one pass over
// its runs of equal pixels without coding them: a run of three or more is a
// repeat in every channel, the rest literal bytes; the table of row lengths
// included.
int64_t estimate(const Bitmap& image, bool large = false);
// Whether the bitmap is packed whatever the options: its estimate is at most
// an eighth of its raw channels.
bool packsWell(const Bitmap& image);
// What the bitmap's channels take in a document whose writer packs only what
// packs well: the estimate when it does, else its raw size.
int64_t storedBytes(const Bitmap& image);

} // namespace PackedSize
