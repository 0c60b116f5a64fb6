/*
 * Tests Bitmap, a plane of four bytes per pixel with alpha in the fourth byte, read and written
 * through row pointers. It checks sizing, bounding rectangles, cropping, held-once repeated rows,
 * assembly from parts, clearing and erasing, copy and source-over drawing, and the TS_REQUIRE
 * message. setPixel, pixel and filled address bytes directly at 4*x in row(y), so they see exactly
 * what the bitmap stores. The last test recomputes drawSourceOver pixel by pixel with mul255 and
 * compares the results byte for byte.
 */
#include "model/Assert.h"
#include "model/Bitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

using Pixel = std::array<uint8_t, 4>;

// Writes the four bytes at byte 4*x of row y. Nothing here checks bounds, so callers must keep x
// and y inside the bitmap.
void setPixel(Bitmap& b, int x, int y, Pixel p)
{
    std::copy(p.begin(), p.end(), b.row(y) + 4 * x);
}

Pixel pixel(const Bitmap& b, int x, int y)
{
    const uint8_t* p = b.row(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

// Starts transparent, then sets every pixel; w and h are whole numbers turned into a Size.
BitmapPtr filled(int w, int h, Pixel p)
{
    BitmapPtr b = Bitmap::transparent({double(w), double(h)});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) setPixel(*b, x, y, p);
    return b;
}

// requested is the size passed in, width and height are the expected dimensions after truncation,
// and hasPixels says whether bitmapData is non-null.
struct SizeCase {
    const char* name;
    Size requested;
    int64_t width, height;
    bool hasPixels;
};

class BitmapSize : public testing::TestWithParam<SizeCase> {};

TEST_P(BitmapSize, TruncatesTowardZeroAndStartsTransparent)
{
    const SizeCase& c = GetParam();
    BitmapPtr b = Bitmap::transparent(c.requested);
    EXPECT_EQ(b->width(), c.width);
    EXPECT_EQ(b->height(), c.height);
    EXPECT_EQ(b->bitmapData() != nullptr, c.hasPixels);
    EXPECT_EQ(b->bytesPerRow(), std::size_t(4 * c.width));
    EXPECT_EQ(b->bytesPerPlane(), std::size_t(4 * c.width * c.height));
    // Every byte starts at zero. With no pixels, bytesPerPlane is zero and the loop does not run.
    for (std::size_t i = 0; i < b->bytesPerPlane(); ++i) ASSERT_EQ(b->bitmapData()[i], 0);
}

// 10.7 by 3.2 becomes 10 by 3. A dimension below one, or a negative one such as -4, becomes 0 and
// leaves no pixel buffer, yet the other dimension is kept, as zeroWidth keeps height 5.
INSTANTIATE_TEST_SUITE_P(Cases, BitmapSize,
    testing::Values(SizeCase{"fractional", {10.7, 3.2}, 10, 3, true},
        SizeCase{"zero", {0, 0}, 0, 0, false},
        SizeCase{"zeroWidth", {0, 5}, 0, 5, false},
        SizeCase{"belowOne", {0.5, 0.5}, 0, 0, false},
        SizeCase{"negative", {-4, 2}, 0, 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

// pixels lists each (x, y) with the value to set. expected is the x, y, width and height of the
// smallest rectangle holding every pixel whose alpha is not zero.
struct BoundsCase {
    const char* name;
    std::vector<std::pair<std::array<int, 2>, Pixel>> pixels;
    Rect expected;
};

class BitmapBoundingRect : public testing::TestWithParam<BoundsCase> {};

TEST_P(BitmapBoundingRect, HoldsEveryPixelWithAlpha)
{
    BitmapPtr b = Bitmap::transparent({10, 10});
    for (const auto& [at, p] : GetParam().pixels) setPixel(*b, at[0], at[1], p);
    EXPECT_EQ(b->boundingRect(), GetParam().expected);
}

// In twoPixels, x runs from 2 to 5 and y from 3 to 7, giving {2, 3, 4, 5}. Alpha 1 counts, while
// colour with alpha 0 does not. An empty result is the default Rect.
INSTANTIATE_TEST_SUITE_P(Cases, BitmapBoundingRect,
    testing::Values(BoundsCase{"transparent", {}, {}},
        BoundsCase{"twoPixels", {{{2, 7}, {0, 0, 0, 1}}, {{5, 3}, {9, 9, 9, 255}}}, {2, 3, 4, 5}},
        BoundsCase{"colourWithoutAlpha", {{{4, 4}, {255, 255, 255, 0}}}, {}},
        BoundsCase{"corners", {{{0, 0}, {0, 0, 0, 9}}, {{9, 9}, {0, 0, 0, 9}}}, {0, 0, 10, 10}},
        BoundsCase{"onePixel", {{{3, 2}, {1, 2, 3, 4}}}, {3, 2, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the pixels inside the rectangle count; a rectangle reaching past the
// bitmap is cut to it.
TEST(Bitmap, BoundingRectWithinARectangleIgnoresPixelsOutsideIt)
{
    BitmapPtr b = Bitmap::transparent({10, 10});
    setPixel(*b, 1, 1, {0, 0, 0, 255});
    setPixel(*b, 4, 6, {0, 0, 0, 255});
    setPixel(*b, 8, 8, {0, 0, 0, 255});
    // In pastTheEdge, `within` is cut to columns and rows 3 through 9. Pixels (4, 6) and (8, 8)
    // then give {4, 6, 5, 3}, and (1, 1) is left out.
    const struct {
        const char* name;
        Rect within;
        Rect expected;
    } cases[] = {
        {"whole", {0, 0, 10, 10}, {1, 1, 8, 8}},
        {"middle", {2, 2, 5, 5}, {4, 6, 1, 1}},
        {"nothingInside", {2, 0, 2, 10}, {}},
        {"pastTheEdge", {3, 3, 20, 20}, {4, 6, 5, 3}},
        {"outside", {20, 20, 5, 5}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(b->boundingRect(c.within), c.expected) << c.name;
}

// A bitmap without a pixel buffer reports the empty Rect.
TEST(Bitmap, BoundingRectOfBitmapWithoutPixelsIsZero)
{
    EXPECT_EQ(Bitmap::transparent({0, 5})->boundingRect(), Rect{});
}

TEST(Bitmap, CropCopiesTheRectangleExactly)
{
    BitmapPtr b = Bitmap::transparent({10, 10});
    // Each pixel encodes its own coordinates, so any offset error in crop shows up as a wrong
    // value.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) setPixel(*b, x, y, {uint8_t(x), uint8_t(y), uint8_t(x + y), uint8_t(100 + x)});
    BitmapPtr c = b->crop({2, 3, 4, 5});
    ASSERT_EQ(c->width(), 4);
    ASSERT_EQ(c->height(), 5);
    EXPECT_EQ(pixel(*c, 0, 0), pixel(*b, 2, 3));
    // With the crop origin at (2, 3), c(3, 4) maps to b(5, 7).
    EXPECT_EQ(pixel(*c, 3, 4), pixel(*b, 5, 7));
    EXPECT_EQ(pixel(*c, 1, 2), pixel(*b, 3, 5));
}

TEST(Bitmap, CropBeyondTheEdgeIsTransparentThere)
{
    BitmapPtr b = filled(4, 4, {10, 20, 30, 255});
    // c(1, 1) maps to b(3, 3), which is inside the bitmap. c(2, 2) would be b(4, 4), outside a 4
    // by 4 bitmap, so it comes out transparent.
    BitmapPtr c = b->crop({2, 2, 4, 4});
    EXPECT_EQ(pixel(*c, 1, 1), (Pixel{10, 20, 30, 255}));
    EXPECT_EQ(pixel(*c, 2, 2), (Pixel{0, 0, 0, 0}));
}

// A plain background with a border row at the top and a different band in
// the middle: the rows that repeat the row above are held once, read back
// the same, and the first writing gives every row its own memory again,
// changing only what was written.
TEST(Bitmap, RepeatedRowsAreHeldOnceAndReadTheSame)
{
    const BitmapPtr b = filled(50, 400, {240, 240, 240, 255});
    for (int x = 0; x < 50; ++x) setPixel(*b, x, 0, {0, 0, 0, 255});
    for (int y = 200; y < 210; ++y)
        for (int x = 0; x < 50; ++x) setPixel(*b, x, y, {10, 20, 30, 255});
    // A full-size crop made before sharing serves as the reference for every row.
    const BitmapPtr copy = b->crop({0, 0, 50, 400});
    b->shareRepeatedRows();
    ASSERT_TRUE(b->hasSharedRows());
    // 400 rows of 200 bytes would take 80000 bytes. With sharing, at most the bytes of 20 rows may
    // be held.
    EXPECT_LE(b->heldBytes(), std::size_t(20 * 50 * 4));
    // Reads go through a const Bitmap. The non-const row() used by setPixel below ends the
    // sharing.
    const Bitmap& reading = *b;
    for (int y = 0; y < 400; ++y) ASSERT_EQ(std::memcmp(reading.row(y), copy->row(y), 200), 0) << "row " << y;
    EXPECT_EQ(b->boundingRect(), (Rect{0, 0, 50, 400}));
    // This crop crosses the band's edges: part(6, 6) is b(11, 201), inside the band, while (0, 0)
    // is row 195 and (0, 15) is row 210, both background.
    const BitmapPtr part = b->crop({5, 195, 20, 20});
    EXPECT_EQ(pixel(*part, 6, 6), (Pixel{10, 20, 30, 255}));
    EXPECT_EQ(pixel(*part, 0, 0), (Pixel{240, 240, 240, 255}));
    EXPECT_EQ(pixel(*part, 0, 15), (Pixel{240, 240, 240, 255}));

    // One write to row 300 gives every row its own memory again. Rows 299 and 301, which shared
    // the same data, keep the background.
    setPixel(*b, 3, 300, {1, 2, 3, 255});
    EXPECT_FALSE(b->hasSharedRows());
    EXPECT_EQ(pixel(*b, 3, 300), (Pixel{1, 2, 3, 255}));
    EXPECT_EQ(pixel(*b, 3, 301), (Pixel{240, 240, 240, 255}));
    EXPECT_EQ(pixel(*b, 3, 299), (Pixel{240, 240, 240, 255}));
    EXPECT_EQ(pixel(*b, 0, 0), (Pixel{0, 0, 0, 255}));
}

// Assembled row by row, the parts land where drawCopy puts them (clipped at
// the edges, later over earlier), and a tall plain assembly holds few rows.
TEST(Bitmap, AssembledPartsMatchDrawingThemInTurn)
{
    const BitmapPtr top = filled(30, 300, {200, 200, 200, 255});
    const BitmapPtr bottom = filled(30, 300, {200, 200, 200, 255});
    const BitmapPtr mark = filled(4, 3, {9, 8, 7, 255});
    // mark at (28, 598.4) reaches past the right and bottom edges. The assembly must clip and
    // place it exactly as drawCopy does, fractional y included.
    const std::vector<Bitmap::Part> parts{{top.get(), {0, 0}}, {bottom.get(), {0, 300}}, {mark.get(), {28, 598.4}}};
    const BitmapPtr assembled = Bitmap::assembled({30, 600}, parts);
    const BitmapPtr drawn = Bitmap::transparent({30, 600});
    for (const Bitmap::Part& part : parts) drawn->drawCopy(*part.bitmap, part.at);
    ASSERT_EQ(assembled->width(), 30);
    ASSERT_EQ(assembled->height(), 600);
    const Bitmap& reading = *assembled;
    for (int y = 0; y < 600; ++y) ASSERT_EQ(std::memcmp(reading.row(y), drawn->row(y), 120), 0) << "row " << y;
    EXPECT_TRUE(assembled->hasSharedRows());
    // 480 bytes is four distinct rows of 120 bytes.
    EXPECT_LE(assembled->heldBytes(), std::size_t(4 * 30 * 4));
}

// Sharing that would not save half of the memory leaves the bitmap whole.
TEST(Bitmap, RowsThatRarelyRepeatStayWhole)
{
    const BitmapPtr b = Bitmap::transparent({8, 10});
    // Row y holds y*2/3, which runs 0, 0, 1, 2, 2, 3, 4, 4, 5, 6. Only rows 1, 4 and 7 repeat the
    // row above, so sharing would save 3 of 10 rows, under half.
    for (int y = 0; y < 10; ++y) setPixel(*b, 0, y, {uint8_t(y * 2 / 3), 0, 0, uint8_t(y * 2 / 3)});
    b->shareRepeatedRows();
    EXPECT_FALSE(b->hasSharedRows());
    EXPECT_EQ(b->heldBytes(), b->bytesPerPlane());
}

TEST(Bitmap, ClearAndEraseRect)
{
    BitmapPtr b = filled(3, 3, {1, 2, 3, 4});
    b->clear();
    EXPECT_EQ(b->boundingRect(), Rect{});
    // eraseRect is cut to the 3 by 3 bitmap and sets the covered pixels to 255 in all four bytes,
    // so the bounding rectangle becomes {1, 1, 2, 2}.
    b->eraseRect({1, 1, 5, 5});
    EXPECT_EQ(pixel(*b, 0, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixel(*b, 2, 2), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(b->boundingRect(), (Rect{1, 1, 2, 2}));
}

struct OverCase {
    const char* name;
    Pixel destination;
    Pixel source;
    float fraction;
    Pixel expected;
};

class SourceOver : public testing::TestWithParam<OverCase> {};

TEST_P(SourceOver, BlendsPremultipliedColour)
{
    const OverCase& c = GetParam();
    BitmapPtr dst = filled(3, 1, c.destination);
    BitmapPtr src = filled(3, 1, c.source);
    dst->drawSourceOver(*src, {0, 0}, c.fraction);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(pixel(*dst, x, 0), c.expected) << "column " << x;
}

// Values follow out = s*f + d*(255 - sa)/255 on premultiplied bytes. For halfBlackOverWhite,
// 255*127/255 gives 127 per colour, and alpha is 128 + 127 = 255. For fractionOverWhite, 0.25*255
// truncates to 63: red is 0 + 192, and blue is 63 + 192 = 255.
INSTANTIATE_TEST_SUITE_P(Cases, SourceOver,
    testing::Values(OverCase{"opaqueReplaces", {255, 255, 255, 255}, {10, 20, 30, 255}, 1.0f, {10, 20, 30, 255}},
        OverCase{"transparentKeeps", {1, 2, 3, 4}, {0, 0, 0, 0}, 1.0f, {1, 2, 3, 4}},
        OverCase{"halfBlackOverWhite", {255, 255, 255, 255}, {0, 0, 0, 128}, 1.0f, {127, 127, 127, 255}},
        OverCase{"halfRedOverClear", {0, 0, 0, 0}, {128, 0, 0, 128}, 1.0f, {128, 0, 0, 128}},
        OverCase{"fractionScalesSource", {0, 0, 0, 0}, {255, 0, 0, 255}, 0.5f, {127, 0, 0, 127}},
        OverCase{"fractionOverWhite", {255, 255, 255, 255}, {0, 0, 255, 255}, 0.25f, {192, 192, 255, 255}},
        OverCase{"zeroFractionDrawsNothing", {5, 5, 5, 5}, {255, 0, 0, 255}, 0.0f, {5, 5, 5, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Bitmap, DrawingIsClippedToTheDestination)
{
    BitmapPtr dst = Bitmap::transparent({4, 4});
    BitmapPtr src = filled(3, 3, {9, 9, 9, 255});
    // The source at (-2, 3) covers columns -2 to 0 and rows 3 to 5, so only (0, 3) lands inside.
    // At (3, -1) below, only column 3, rows 0 and 1, land inside.
    dst->drawSourceOver(*src, {-2, 3}, 1.0f);
    EXPECT_EQ(dst->boundingRect(), (Rect{0, 3, 1, 1}));
    dst->clear();
    dst->drawCopy(*src, {3, -1});
    EXPECT_EQ(dst->boundingRect(), (Rect{3, 0, 1, 2}));
    dst->clear();
    dst->drawSourceOver(*src, {10, 10}, 1.0f);
    EXPECT_EQ(dst->boundingRect(), Rect{});
}

TEST(Bitmap, DrawCopyReplacesEvenTransparentPixels)
{
    BitmapPtr dst = filled(2, 2, {255, 255, 255, 255});
    BitmapPtr src = Bitmap::transparent({1, 1});
    // drawCopy writes the source bytes even when alpha is 0, where source-over would keep the
    // white.
    dst->drawCopy(*src, {1, 1});
    EXPECT_EQ(pixel(*dst, 1, 1), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixel(*dst, 0, 0), (Pixel{255, 255, 255, 255}));
}

TEST(Assert, BrokenInvariantNamesTheCondition)
{
    try {
        // TS_REQUIRE throws InternalInconsistency, whose message and condition() carry the
        // condition text exactly as written.
        TS_REQUIRE(1 + 1 == 3);
        FAIL() << "no exception";
    } catch (const InternalInconsistency& e) {
        EXPECT_STREQ(e.what(), "Invalid parameter not satisfying: 1 + 1 == 3");
        EXPECT_EQ(e.condition(), "1 + 1 == 3");
    }
}

} // namespace

namespace {

// a*b/255 rounded to nearest for a and b up to 255, without a division. For example, 255*128 + 128
// = 32768, then (128 + 32768) >> 8 gives 128.
uint8_t mul255(uint32_t a, uint32_t b)
{
    const uint32_t t = a * b + 0x80;
    return uint8_t(((t >> 8) + t) >> 8);
}

// Wide rows go through the vector paths; every pixel must match the
// per-pixel formula exactly, whatever mix of alpha values a block holds.
TEST(Bitmap, VectorSourceOverMatchesThePerPixelFormula)
{
    // A fixed seed makes a failure repeat on every run.
    std::mt19937 rng(3);
    for (float fraction : {1.0f, 0.6f}) {
        // f is fraction*255 truncated. At 1.0 it is 255, and the formula below skips scaling.
        const uint32_t f = uint32_t(fraction * 255.0f);
        // Width 37 gives rows that do not split evenly into blocks of 2, 4 or 8 pixels.
        BitmapPtr src = Bitmap::transparent({37, 5});
        BitmapPtr dst = Bitmap::transparent({37, 5});
        for (std::size_t i = 0; i < src->bytesPerPlane(); i += 4) {
            // Rows mix transparent, opaque and partial pixels, in runs and alone.
            const int pick = (i / 4) % 13 < 5 ? 0 : ((i / 4) % 13 < 9 ? 255 : int(rng() % 256));
            for (Bitmap* b : {src.get(), dst.get()}) {
                const uint8_t a = b == src.get() ? uint8_t(pick) : uint8_t(rng() % 256);
                uint8_t* p = b->bitmapData() + i;
                // Colour bytes never exceed alpha, so the pixels stay valid premultiplied values;
                // at alpha 0 they are zero.
                for (int c = 0; c < 3; ++c) p[c] = uint8_t(a ? rng() % (a + 1) : 0);
                p[3] = a;
            }
        }
        std::vector<uint8_t> expected(dst->bitmapData(), dst->bitmapData() + dst->bytesPerPlane());
        for (std::size_t i = 0; i < expected.size(); i += 4) {
            const uint8_t* s = src->bitmapData() + i;
            // A fully transparent source pixel leaves the destination untouched.
            if (s[3] == 0) continue;
            const uint32_t sa = f == 255 ? s[3] : mul255(s[3], f);
            for (int c = 0; c < 4; ++c) {
                const uint32_t sc = f == 255 ? s[c] : mul255(s[c], f);
                // Premultiplied source-over on all four bytes, alpha included: source plus
                // destination times (255 - sa) / 255.
                expected[i + c] = uint8_t(sc + mul255(expected[i + c], 255 - sa));
            }
        }
        dst->drawSourceOver(*src, {0, 0}, fraction);
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(dst->bitmapData()[i], expected[i]) << "fraction " << fraction << ", byte " << i;
    }
}

} // namespace
