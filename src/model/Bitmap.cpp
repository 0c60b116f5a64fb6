/*
 * Holds pixels of four bytes each, alpha last, premultiplied. A bitmap is either whole or shares
 * repeated consecutive rows: rowSlots_ maps each row to one of heldRows_ stored rows. Anything
 * that needs the contiguous buffer expands a shared bitmap back to whole rows first. Drawing
 * copies or composites source-over inside clipped spans. Source-over uses AVX2 or SSE2 blocks when
 * the processor has them, and finishes each row pixel by pixel.
 */
#include "model/Bitmap.h"

#include "model/Assert.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#ifdef __SSE2__
#include <immintrin.h>
#endif

namespace {

// Exact a * b / 255, rounded (pixman's MUL_UN8).
inline uint32_t mulUn8(uint32_t a, uint32_t b)
{
    // Example: 200 by 128 gives t 25728, (100 + 25728) >> 8 gives 100, and 200 * 128 / 255 is
    // 100.4.
    const uint32_t t = a * b + 0x80;
    return ((t >> 8) + t) >> 8;
}

int64_t truncated(double v)
{
    // Negative values and NaN give 0; fractions are dropped, so 10.9 gives 10.
    return v > 0 ? int64_t(v) : 0;
}

// The part of a source of size (sw, sh) drawn at (dx, dy) that lands inside a
// destination of size (dw, dh), in source coordinates.
struct Span {
    int64_t srcX = 0, srcY = 0, dstX = 0, dstY = 0, width = 0, height = 0;
};

Span clip(int64_t sw, int64_t sh, int64_t dx, int64_t dy, int64_t dw, int64_t dh)
{
    Span s;
    // Example: a 100 x 50 source at (-30, 10) into 80 x 40 gives source x 30, destination (0, 10),
    // width min(70, 80) = 70, height min(50, 30) = 30.
    s.srcX = std::max<int64_t>(0, -dx);
    s.srcY = std::max<int64_t>(0, -dy);
    s.dstX = dx + s.srcX;
    s.dstY = dy + s.srcY;
    s.width = std::min(sw - s.srcX, dw - s.dstX);
    s.height = std::min(sh - s.srcY, dh - s.dstY);
    // A span that misses the destination has both sizes 0, so callers' loops run no rows.
    if (s.width <= 0 || s.height <= 0) s.width = s.height = 0;
    return s;
}

// Source-over of one pixel: d = s + d * (255 - sa) / 255, s already scaled.
inline void overPixel(uint8_t* d, uint32_t s0, uint32_t s1, uint32_t s2, uint32_t sa)
{
    // With premultiplied input, each channel is at most the alpha, so each sum stays within 255.
    const uint32_t inv = 255 - sa;
    d[0] = uint8_t(s0 + mulUn8(d[0], inv));
    d[1] = uint8_t(s1 + mulUn8(d[1], inv));
    d[2] = uint8_t(s2 + mulUn8(d[2], inv));
    d[3] = uint8_t(sa + mulUn8(d[3], inv));
}

#ifdef __SSE2__
// Exact x * y / 255 in 16-bit lanes, with mulUn8's rounding:
// ((t >> 8) + t) >> 8 equals (t * 257) >> 16 for every 16-bit t.
inline __m128i mulUn8x8(__m128i x, __m128i y)
{
    // Inputs are at most 255, so the product plus 128 is at most 65153 and fits an unsigned 16-bit
    // lane; mulhi with 257 keeps the top 16 bits of t * 257.
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, y), _mm_set1_epi16(0x80));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
}

inline __m128i alphaOf(__m128i px16)
{
    // Copies each pixel's alpha lane into all four of that pixel's lanes.
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// Two pixels (16-bit lanes) of source-over with the source scaled by f.
inline __m128i overHalf(__m128i s, __m128i d, __m128i f, bool scaled)
{
    if (scaled) s = mulUn8x8(s, f);
    const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), alphaOf(s));
    return _mm_add_epi16(s, mulUn8x8(d, inv));
}

// Four pixels at a time: all-transparent blocks are skipped and, at full
// strength, all-opaque blocks copied; the rest blend in 16-bit lanes.
template<bool Scaled>
int64_t overRowSse2(uint8_t* dst, const uint8_t* src, int64_t n, uint32_t fraction)
{
    // The top byte of each 32-bit pixel, which holds alpha on the little-endian processors these
    // instructions run on.
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    const __m128i f = _mm_set1_epi16(short(fraction));
    int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
        const __m128i a = _mm_and_si128(s, alphaMask);
        // Four transparent premultiplied pixels add nothing, so the destination is left as it is.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xFFFF) continue;
        __m128i* out = reinterpret_cast<__m128i*>(dst + 4 * i);
        // At full strength an opaque source replaces the destination exactly, so it is stored
        // without blending.
        if (!Scaled && _mm_movemask_epi8(_mm_cmpeq_epi32(a, alphaMask)) == 0xFFFF) {
            _mm_storeu_si128(out, s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(out);
        const __m128i lo = overHalf(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), f, Scaled);
        const __m128i hi = overHalf(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), f, Scaled);
        // Packing saturates each lane to 0..255 and restores the pixel order of the unpacked
        // halves.
        _mm_storeu_si128(out, _mm_packus_epi16(lo, hi));
    }
    // Returns the number of pixels done, a multiple of four; the caller handles the rest.
    return i;
}

// The same eight pixels at a time, for processors with AVX2.
__attribute__((target("avx2"))) inline __m256i mulUn8x16(__m256i x, __m256i y)
{
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(x, y), _mm256_set1_epi16(0x80));
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
}

__attribute__((target("avx2"))) inline __m256i overHalf256(__m256i s, __m256i d, __m256i f, bool scaled)
{
    if (scaled) s = mulUn8x16(s, f);
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
    return _mm256_add_epi16(s, mulUn8x16(d, inv));
}

template<bool Scaled>
__attribute__((target("avx2"))) int64_t overRowAvx2(uint8_t* dst, const uint8_t* src, int64_t n, uint32_t fraction)
{
    const __m256i alphaMask = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i f = _mm256_set1_epi16(short(fraction));
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i));
        const __m256i a = _mm256_and_si256(s, alphaMask);
        // testz is true when every alpha bit of the eight pixels is zero.
        if (_mm256_testz_si256(a, a)) continue;
        __m256i* out = reinterpret_cast<__m256i*>(dst + 4 * i);
        if (!Scaled && _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, alphaMask)) == -1) {
            _mm256_storeu_si256(out, s);
            continue;
        }
        const __m256i d = _mm256_loadu_si256(out);
        // AVX2 unpack and pack both work inside each 128-bit half, so pixels return to their own
        // places.
        const __m256i lo = overHalf256(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero), f, Scaled);
        const __m256i hi = overHalf256(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero), f, Scaled);
        _mm256_storeu_si256(out, _mm256_packus_epi16(lo, hi));
    }
    return i;
}

// Checked once when the program starts; the AVX2 functions are called only when this is true.
const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

// Source-over of one row of premultiplied pixels, the source scaled by
// fraction f (0..255; 255 is full strength).
void overRow(uint8_t* dst, const uint8_t* src, int64_t n, uint32_t f)
{
    int64_t i = 0;
#ifdef __SSE2__
    // Example: 13 pixels go 8 to AVX2, 4 to SSE2 and 1 to the scalar loop; without AVX2, SSE2
    // takes 12.
    if (kHasAvx2)
        i = f == 255 ? overRowAvx2<false>(dst, src, n, f) : overRowAvx2<true>(dst, src, n, f);
    const int64_t done = i;
    i = done + (f == 255 ? overRowSse2<false>(dst + 4 * done, src + 4 * done, n - done, f)
                         : overRowSse2<true>(dst + 4 * done, src + 4 * done, n - done, f));
#endif
    for (; i < n; ++i) {
        const uint8_t* s = src + 4 * i;
        // A transparent premultiplied source pixel leaves the destination unchanged.
        if (s[3] == 0) continue;
        if (f == 255)
            overPixel(dst + 4 * i, s[0], s[1], s[2], s[3]);
        else
            overPixel(dst + 4 * i, mulUn8(s[0], f), mulUn8(s[1], f), mulUn8(s[2], f), mulUn8(s[3], f));
    }
}

} // namespace

void Bitmap::Free::operator()(uint8_t* p) const
{
    std::free(p);
}

// calloc zeroes the memory, so a new bitmap is fully transparent; a size of zero leaves pixels_
// null.
Bitmap::Bitmap(Key, int64_t width, int64_t height)
    : width_(width), height_(height), bytes_(std::size_t(width) * std::size_t(height) * 4)
{
    if (bytes_ == 0) return;
    pixels_.reset(static_cast<uint8_t*>(std::calloc(bytes_, 1)));
    if (!pixels_) throw std::bad_alloc();
}

int64_t nearestPixel(double v)
{
    // Halves round up: 2.5 gives 3 and -2.5 gives -2.
    return int64_t(std::floor(v + 0.5));
}

BitmapPtr Bitmap::transparent(Size size)
{
    return std::make_shared<Bitmap>(Key{}, truncated(size.width), truncated(size.height));
}

uint8_t* Bitmap::bitmapData()
{
    // Writers need every row in place, so shared rows are expanded first; the const version below
    // raises instead of changing the bitmap.
    if (!rowSlots_.empty()) unshareRows();
    return pixels_.get();
}

const uint8_t* Bitmap::bitmapData() const
{
    TS_REQUIRE(rowSlots_.empty());
    return pixels_.get();
}

void Bitmap::shareRepeatedRows()
{
    // Already shared, under two rows or zero width: nothing to share.
    if (!rowSlots_.empty() || height_ < 2 || width_ <= 0) return;
    const std::size_t rowBytes = bytesPerRow();
    std::size_t distinct = 1;
    for (int64_t y = 1; y < height_; ++y)
        if (std::memcmp(pixels_.get() + std::size_t(y) * rowBytes, pixels_.get() + std::size_t(y - 1) * rowBytes, rowBytes) != 0)
            ++distinct;
    // Sharing happens only if there are at most half as many distinct rows as rows. Example: rows
    // AAAABBBBBC of height 10 have 3 runs, so they are shared.
    if (distinct * 2 > std::size_t(height_)) return;
    // Each distinct row moves up to its slot: slotOfRow never lie below their row.
    std::vector<uint32_t> slotOfRow(static_cast<std::size_t>(height_));
    std::size_t held = 0;
    for (std::size_t y = 0; y < slotOfRow.size(); ++y) {
        uint8_t* source = pixels_.get() + y * rowBytes;
        // The last held slot holds the previous row's content, so this compares each row with the
        // row above it.
        if (y > 0 && std::memcmp(source, pixels_.get() + (held - 1) * rowBytes, rowBytes) == 0) {
            slotOfRow[y] = uint32_t(held - 1);
            continue;
        }
        if (held != y) std::memmove(pixels_.get() + held * rowBytes, source, rowBytes);
        // In the example above the slots become 0,0,0,0,1,1,1,1,1,2 and three rows are held.
        slotOfRow[y] = uint32_t(held++);
    }
    // If shrinking fails, the larger block is kept, and it is still valid.
    if (void* smaller = std::realloc(pixels_.get(), held * rowBytes)) {
        (void)pixels_.release();
        pixels_.reset(static_cast<uint8_t*>(smaller));
    }
    rowSlots_ = std::move(slotOfRow);
    heldRows_ = held;
}

// Copies the parts, not blends them, into each row in turn: a later part overwrites an earlier
// one. Each row is composed in scratch and stored only if it differs from the last stored row.
BitmapPtr Bitmap::assembled(Size size, const std::vector<Part>& parts)
{
    BitmapPtr result = std::make_shared<Bitmap>(Key{}, 0, 0);
    result->width_ = truncated(size.width);
    result->height_ = truncated(size.height);
    result->bytes_ = std::size_t(result->width_) * std::size_t(result->height_) * 4;
    // An empty size returns a fresh transparent bitmap with no pixel memory.
    if (result->bytes_ == 0) return transparent(size);
    const std::size_t rowBytes = result->bytesPerRow();
    std::vector<uint8_t> scratch(rowBytes);
    std::vector<uint32_t> slotOfRow(static_cast<std::size_t>(result->height_));
    std::size_t held = 0;
    std::size_t capacity = 0;
    for (int64_t y = 0; y < result->height_; ++y) {
        std::fill(scratch.begin(), scratch.end(), uint8_t(0));
        for (const Part& part : parts) {
            // Part positions are rounded to whole pixels, and rows outside a part's clipped span
            // skip it.
            const Span s = clip(part.bitmap->width_, part.bitmap->height_, nearestPixel(part.at.x), nearestPixel(part.at.y),
                                result->width_, result->height_);
            if (y < s.dstY || y >= s.dstY + s.height) continue;
            std::memcpy(scratch.data() + 4 * s.dstX, part.bitmap->row(s.srcY + (y - s.dstY)) + 4 * s.srcX, std::size_t(s.width) * 4);
        }
        if (held > 0 && std::memcmp(scratch.data(), result->pixels_.get() + (held - 1) * rowBytes, rowBytes) == 0) {
            slotOfRow[std::size_t(y)] = uint32_t(held - 1);
            continue;
        }
        if (held == capacity) {
            // Capacity doubles from 16 up to the height. Example: height 100 grows 16, 32, 64,
            // 100; realloc of the initially null pointer allocates.
            capacity = std::min(std::max<std::size_t>(16, capacity * 2), std::size_t(result->height_));
            void* grown = std::realloc(result->pixels_.get(), capacity * rowBytes);
            if (!grown) throw std::bad_alloc();
            (void)result->pixels_.release();
            result->pixels_.reset(static_cast<uint8_t*>(grown));
        }
        std::memcpy(result->pixels_.get() + held * rowBytes, scratch.data(), rowBytes);
        slotOfRow[std::size_t(y)] = uint32_t(held++);
    }
    // Here pixels_ already holds every row in order, and an empty rowSlots_ marks the bitmap as
    // whole.
    if (held == std::size_t(result->height_)) return result; // no row repeats: the rows lie in order
    if (void* smaller = std::realloc(result->pixels_.get(), held * rowBytes)) {
        (void)result->pixels_.release();
        result->pixels_.reset(static_cast<uint8_t*>(smaller));
    }
    result->rowSlots_ = std::move(slotOfRow);
    result->heldRows_ = held;
    return result;
}

void Bitmap::unshareRows()
{
    // Each row is copied from its slot into a full buffer, which then replaces the shared one.
    std::unique_ptr<uint8_t[], Free> whole(static_cast<uint8_t*>(std::malloc(bytes_)));
    if (!whole) throw std::bad_alloc();
    const std::size_t rowBytes = bytesPerRow();
    for (int64_t y = 0; y < height_; ++y)
        std::memcpy(whole.get() + std::size_t(y) * rowBytes, pixels_.get() + std::size_t(rowSlots_[std::size_t(y)]) * rowBytes, rowBytes);
    pixels_ = std::move(whole);
    rowSlots_.clear();
    rowSlots_.shrink_to_fit();
    heldRows_ = 0;
}

void Bitmap::clear()
{
    if (!rowSlots_.empty()) unshareRows();
    // pixels_ is null for an empty bitmap.
    if (pixels_) std::memset(pixels_.get(), 0, bytes_);
}

void Bitmap::eraseRect(const Rect& rect)
{
    // Every byte inside the clipped rectangle becomes 255.
    const Span s = clip(truncated(rect.width), truncated(rect.height), nearestPixel(rect.x), nearestPixel(rect.y), width_, height_);
    for (int64_t y = 0; y < s.height; ++y)
        std::memset(row(s.dstY + y) + 4 * s.dstX, 255, std::size_t(s.width) * 4);
}

Rect Bitmap::boundingRect() const
{
    return boundingRect(Rect{0, 0, double(width_), double(height_)});
}

// Scans each row from the left for the first nonzero alpha and from the right for the last. The
// result is the box around all of them in pixel coordinates. Example: nonzero alpha only at (3, 2)
// and (5, 4) gives {3, 2, 3, 3}. A rectangle with no opaque pixel gives an empty Rect.
Rect Bitmap::boundingRect(const Rect& within) const
{
    TS_REQUIRE(numberOfPlanes() == 1);
    TS_REQUIRE(bitsPerPixel() == 32);
    const int64_t left = std::max<int64_t>(0, int64_t(within.x));
    const int64_t top = std::max<int64_t>(0, int64_t(within.y));
    const int64_t right = std::min<int64_t>(int32_t(width_), int64_t(within.x + within.width));
    const int64_t bottom = std::min<int64_t>(int32_t(height_), int64_t(within.y + within.height));
    if (right <= left || bottom <= top) return {};
    int64_t minCol = right, minRow = bottom, maxCol = -1, maxRow = -1;
    for (int64_t y = top; y < bottom; ++y) {
        const uint8_t* r = row(y);
        int64_t first = -1, last = -1;
        for (int64_t x = left; x < right; ++x) {
            if (r[4 * x + 3]) {
                first = x;
                break;
            }
        }
        if (first < 0) continue;
        // The scan from the right stops at `first`, so a row with one such pixel has last equal to
        // first.
        for (int64_t x = right - 1; x >= first; --x) {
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
    // Drawing the source at the negative origin puts the rectangle's corner at (0, 0); the parts
    // that fall outside the source stay transparent.
    BitmapPtr result = transparent(rect.size());
    result->drawCopy(*this, {-rect.x, -rect.y});
    return result;
}

void Bitmap::drawCopy(const Bitmap& source, Point at)
{
    const Span s = clip(source.width_, source.height_, nearestPixel(at.x), nearestPixel(at.y), width_, height_);
    for (int64_t y = 0; y < s.height; ++y)
        std::memcpy(row(s.dstY + y) + 4 * s.dstX, source.row(s.srcY + y) + 4 * s.srcX, std::size_t(s.width) * 4);
}

void Bitmap::drawSourceOver(const Bitmap& source, Point at, float fraction)
{
    // The fraction becomes a byte the way a document stores a layer's
    // opacity (truncated), so readers compositing the layers agree with us.
    const uint32_t f = uint32_t(std::clamp(fraction, 0.0f, 1.0f) * 255.0f);
    if (f == 0) return;
    const Span s = clip(source.width_, source.height_, nearestPixel(at.x), nearestPixel(at.y), width_, height_);
    for (int64_t y = 0; y < s.height; ++y) {
        uint8_t* d = row(s.dstY + y) + 4 * s.dstX;
        const uint8_t* src = source.row(s.srcY + y) + 4 * s.srcX;
        overRow(d, src, s.width, f);
    }
}
