#pragma once

#include "model/Bitmap.h"

// Scales every pixel of image (premultiplied) by the alpha of the pixel at
// the same place in mask; pixels beyond the mask become clear.
void maskWithAlpha(Bitmap& image, const Bitmap& mask);
