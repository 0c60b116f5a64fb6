/*
 * Makes a synthetic element bitmap for the benchmarks: its size is drawn from the caller's
 * generator (width 40 to maxWidth, height 16 to maxHeight), so a seeded generator yields the same
 * leaves every run, and each pixel is filled from one of three alpha patterns chosen by kind.
 */
#include "ElementBitmaps.h"

BitmapPtr makeElementBitmap(std::mt19937& rng, int kind, int maxWidth, int maxHeight)
{
    std::uniform_int_distribution<int> wd(40, maxWidth), hd(16, maxHeight);
    const int w = wd(rng), h = hd(rng);
    BitmapPtr b = Bitmap::transparent({double(w), double(h)});
    for (int y = 0; y < h; ++y) {
        uint8_t* row = b->row(y);
        for (int x = 0; x < w; ++x) {
            uint8_t a;
            // Kind 0 is opaque with a one-pixel border at alpha 128, kind 1 is a flat alpha of 96,
            // and any other kind is a sparse diagonal pattern that is mostly fully transparent.
            if (kind == 0) a = (x == 0 || y == 0 || x == w - 1 || y == h - 1) ? 128 : 255;
            else if (kind == 1) a = 96;
            else a = ((x * 7 + y * 3) % 11 < 3) ? 255 : ((x + y) % 11 == 5 ? 90 : 0);
            // Colour is scaled by alpha, so no channel exceeds it; with a = 255 and x = 300, red
            // is 300 % 256 = 44.
            row[4 * x + 0] = uint8_t(a * (x % 256) / 255);
            row[4 * x + 1] = uint8_t(a * (y % 256) / 255);
            row[4 * x + 2] = uint8_t(a / 2);
            row[4 * x + 3] = a;
        }
    }
    return b;
}
