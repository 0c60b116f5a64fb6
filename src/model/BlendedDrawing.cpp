/*
 * Draws a bitmap onto a canvas with a non-Normal blend mode, one pixel at a time through
 * compositePixel; Normal goes to the bitmap's own source-over drawing. drawBlended clips the
 * source to the canvas and passes each source pixel with non-zero alpha to blendPixel, which turns
 * bytes into floats, composites them and writes bytes back.
 */
#include "model/BlendedDrawing.h"

#include "model/BlendFormulas.h"

#include <algorithm>
#include <cmath>

namespace {

// A stored sample: c / (a / 255) truncated, as a document holds it.
float storedColor(uint8_t c, uint8_t a)
{
    // For example, c 100 and a 128 give 199.22, which is kept as 199 / 255.
    const double v = c / (a / 255.0);
    return float(std::min(255.0, std::floor(v)) / 255.0);
}

uint8_t toByte(float v)
{
    return uint8_t(std::clamp(std::lround(v * 255.0f), 0L, 255L));
}

void blendPixel(uint8_t* d, const uint8_t* s, float fraction, BlendMode mode)
{
    const float sa = s[3] / 255.0f * fraction;
    const BlendPixel source{storedColor(s[0], s[3]) * sa, storedColor(s[1], s[3]) * sa, storedColor(s[2], s[3]) * sa, sa};
    const BlendPixel backdrop{d[0] / 255.0f, d[1] / 255.0f, d[2] / 255.0f, d[3] / 255.0f};
    const BlendPixel out = compositePixel(mode, backdrop, source);
    const uint8_t a = toByte(out.a);
    // Each colour is capped at the alpha so that rounding cannot leave the canvas
    // un-premultiplied.
    d[0] = std::min(a, toByte(out.r));
    d[1] = std::min(a, toByte(out.g));
    d[2] = std::min(a, toByte(out.b));
    d[3] = a;
}

} // namespace

void drawBlended(Bitmap& canvas, const Bitmap& source, Point at, float fraction, BlendMode mode)
{
    if (mode == BlendMode::Normal) return canvas.drawSourceOver(source, at, fraction);
    // The truncation makes 0.5 into 127, so f is 127 / 255.
    const uint32_t opacity = uint32_t(std::clamp(fraction, 0.0f, 1.0f) * 255.0f);
    if (opacity == 0) return;
    const float f = opacity / 255.0f;
    const int64_t dx = nearestPixel(at.x), dy = nearestPixel(at.y);
    // These bounds keep only the source pixels that land on the canvas; an offset past an edge
    // leaves an empty range.
    const int64_t x0 = std::max<int64_t>(0, -dx), y0 = std::max<int64_t>(0, -dy);
    const int64_t x1 = std::min(source.width(), canvas.width() - dx);
    const int64_t y1 = std::min(source.height(), canvas.height() - dy);
    for (int64_t y = y0; y < y1; ++y) {
        const uint8_t* s = source.row(y);
        uint8_t* d = canvas.row(y + dy);
        for (int64_t x = x0; x < x1; ++x)
            if (s[4 * x + 3] != 0) blendPixel(d + 4 * (x + dx), s + 4 * x, f, mode);
    }
}
