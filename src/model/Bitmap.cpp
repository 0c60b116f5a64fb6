#include "Bitmap.h"

#include "Assert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Exact a * b / 255, rounded (pixman's MUL_UN8).
inline uint32_t mulUn8(uint32_t a, uint32_t b)
{
    const uint32_t t = a * b + 0x80;
    return ((t >> 8) + t) >> 8;
}

int64_t truncated(double v)
{
    return v > 0 ? int64_t(v) : 0;
}

int64_t rounded(double v)
{
    return int64_t(std::floor(v + 0.5));
}

// The part of a source of size (sw, sh) drawn at (dx, dy) that lands inside a
// destination of size (dw, dh), in source coordinates.
struct Span {
    int64_t srcX = 0, srcY = 0, dstX = 0, dstY = 0, width = 0, height = 0;
};

Span clip(int64_t sw, int64_t sh, int64_t dx, int64_t dy, int64_t dw, int64_t dh)
{
    Span s;
    s.srcX = std::max<int64_t>(0, -dx);
    s.srcY = std::max<int64_t>(0, -dy);
    s.dstX = dx + s.srcX;
    s.dstY = dy + s.srcY;
    s.width = std::min(sw - s.srcX, dw - s.dstX);
    s.height = std::min(sh - s.srcY, dh - s.dstY);
    if (s.width <= 0 || s.height <= 0) s.width = s.height = 0;
    return s;
}

// Source-over of one row of premultiplied pixels at full strength. Runs of
// opaque pixels are copied, runs of transparent pixels skipped.
void overRow(uint8_t* dst, const uint8_t* src, int64_t n)
{
    int64_t i = 0;
    while (i < n) {
        const uint8_t a = src[4 * i + 3];
        if (a == 0) {
            ++i;
            continue;
        }
        if (a == 255) {
            int64_t j = i + 1;
            while (j < n && src[4 * j + 3] == 255) ++j;
            std::memcpy(dst + 4 * i, src + 4 * i, std::size_t(j - i) * 4);
            i = j;
            continue;
        }
        const uint32_t inv = 255 - a;
        uint8_t* d = dst + 4 * i;
        const uint8_t* s = src + 4 * i;
        d[0] = uint8_t(s[0] + mulUn8(d[0], inv));
        d[1] = uint8_t(s[1] + mulUn8(d[1], inv));
        d[2] = uint8_t(s[2] + mulUn8(d[2], inv));
        d[3] = uint8_t(a + mulUn8(d[3], inv));
        ++i;
    }
}

// Source-over of one row with the source scaled by f (0..255).
void overRowScaled(uint8_t* dst, const uint8_t* src, int64_t n, uint32_t f)
{
    for (int64_t i = 0; i < n; ++i) {
        const uint8_t* s = src + 4 * i;
        if (s[3] == 0) continue;
        uint8_t* d = dst + 4 * i;
        const uint32_t a = mulUn8(s[3], f);
        const uint32_t inv = 255 - a;
        d[0] = uint8_t(mulUn8(s[0], f) + mulUn8(d[0], inv));
        d[1] = uint8_t(mulUn8(s[1], f) + mulUn8(d[1], inv));
        d[2] = uint8_t(mulUn8(s[2], f) + mulUn8(d[2], inv));
        d[3] = uint8_t(a + mulUn8(d[3], inv));
    }
}

} // namespace

Bitmap::Bitmap(Key, int64_t width, int64_t height)
    : width_(width), height_(height), pixels_(std::size_t(width) * std::size_t(height) * 4, 0)
{
}

BitmapPtr Bitmap::bitmapRGBAWithSize(Size size)
{
    return std::make_shared<Bitmap>(Key{}, truncated(size.width), truncated(size.height));
}

void Bitmap::clear()
{
    std::fill(pixels_.begin(), pixels_.end(), uint8_t(0));
}

void Bitmap::eraseRect(const Rect& rect)
{
    const Span s = clip(truncated(rect.width), truncated(rect.height), rounded(rect.x), rounded(rect.y), width_, height_);
    for (int64_t y = 0; y < s.height; ++y)
        std::memset(row(s.dstY + y) + 4 * s.dstX, 255, std::size_t(s.width) * 4);
}

Rect Bitmap::boundingRect() const
{
    TS_REQUIRE(numberOfPlanes() == 1);
    TS_REQUIRE(bitsPerPixel() == 32);
    const int64_t w = int32_t(width_);
    const int64_t h = int32_t(height_);
    if (w * h <= 0) return {};
    int64_t minCol = w, minRow = h, maxCol = -1, maxRow = -1;
    for (int64_t y = 0; y < h; ++y) {
        const uint8_t* r = row(y);
        int64_t first = -1, last = -1;
        for (int64_t x = 0; x < w; ++x) {
            if (r[4 * x + 3]) {
                first = x;
                break;
            }
        }
        if (first < 0) continue;
        for (int64_t x = w - 1; x >= first; --x) {
            if (r[4 * x + 3]) {
                last = x;
                break;
            }
        }
        minRow = std::min(minRow, y);
        maxRow = y;
        minCol = std::min(minCol, first);
        maxCol = std::max(maxCol, last);
    }
    if (maxCol == -1) return {};
    return {double(minCol), double(minRow), double(maxCol + 1 - minCol), double(maxRow + 1 - minRow)};
}

BitmapPtr Bitmap::crop(const Rect& rect) const
{
    BitmapPtr result = bitmapRGBAWithSize(rect.size());
    result->drawCopy(*this, {-rect.x, -rect.y});
    return result;
}

void Bitmap::drawCopy(const Bitmap& source, Point at)
{
    const Span s = clip(source.width_, source.height_, rounded(at.x), rounded(at.y), width_, height_);
    for (int64_t y = 0; y < s.height; ++y)
        std::memcpy(row(s.dstY + y) + 4 * s.dstX, source.row(s.srcY + y) + 4 * s.srcX, std::size_t(s.width) * 4);
}

void Bitmap::drawSourceOver(const Bitmap& source, Point at, float fraction)
{
    const uint32_t f = uint32_t(std::lround(std::clamp(fraction, 0.0f, 1.0f) * 255.0f));
    if (f == 0) return;
    const Span s = clip(source.width_, source.height_, rounded(at.x), rounded(at.y), width_, height_);
    for (int64_t y = 0; y < s.height; ++y) {
        uint8_t* d = row(s.dstY + y) + 4 * s.dstX;
        const uint8_t* src = source.row(s.srcY + y) + 4 * s.srcX;
        if (f == 255)
            overRow(d, src, s.width);
        else
            overRowScaled(d, src, s.width, f);
    }
}
