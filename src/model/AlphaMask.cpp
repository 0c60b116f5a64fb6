/*
 * Multiplies each of an image's four bytes per pixel by the mask's alpha over 255, reading the
 * mask row by row.
 */
#include "model/AlphaMask.h"

#include <algorithm>

namespace {

// Exact a * b / 255, rounded.
inline uint8_t mulUn8(uint32_t a, uint32_t b)
{
    // Example: 128 by 255 gives t 32768, and (128 + 32768) >> 8 gives 128.
    const uint32_t t = a * b + 0x80;
    return uint8_t(((t >> 8) + t) >> 8);
}

} // namespace

void maskWithAlpha(Bitmap& image, const Bitmap& mask)
{
    for (int64_t y = 0; y < image.height(); ++y) {
        uint8_t* p = image.row(y);
        const bool inside = y < mask.height();
        for (int64_t x = 0; x < image.width(); ++x, p += 4) {
            const uint32_t a = inside && x < mask.width() ? mask.row(y)[4 * x + 3] : 0;
            // An alpha of 255 would leave every byte unchanged, so the pixel is skipped.
            if (a == 255) continue;
            for (int c = 0; c < 4; ++c) p[c] = mulUn8(p[c], a);
        }
    }
}
