#pragma once

#include "model/Bitmap.h"
#include "model/BlendMode.h"

// Draws all of source with its top-left corner at `at` (whole pixels,
// fractions rounded to nearest) onto canvas with the blend mode, the source
// scaled by fraction (0.0 to 1.0, made a byte the way a document stores a
// layer's opacity). Normal is plain source-over.
//
// The source's colour is un-premultiplied the way a document stores it
// (truncated), so that readers blending the stored layer get what we get.
void drawBlended(Bitmap& canvas, const Bitmap& source, Point at, float fraction, BlendMode mode);
