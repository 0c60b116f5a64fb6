// A box becomes a shape only where the shape's drawing shows the box's
// pixels. The pixels here are the page's way of drawing boxes stood in by
// hand: crisp edges on whole pixels, and rounded corners that run a little
// inside the true curve.
#include "capture/ShapeLayerExtraction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

constexpr TextColor kWhite{1, 1, 1, 1};
constexpr TextColor kGrey{84 / 255.0, 110 / 255.0, 122 / 255.0, 1};

LayerShape card(Rect box, double radius, double border)
{
    LayerShape shape;
    shape.box = box;
    for (CornerRadius& r : shape.radii) r = {radius, radius};
    shape.fill = kWhite;
    shape.borderWidth = border;
    shape.borderColor = kGrey;
    return shape;
}

// The box painted by hand, pixel by pixel, at (0, 0) of a bitmap that
// fits it: a pixel's coverage by the rounded rectangle is sampled on a 16 × 16
// grid, with the corners' curves pulled in by up to `cornerInset` pixels the
// way thin rounded borders come out of the page.
BitmapPtr painted(const LayerShape& shape, double cornerInset = 0)
{
    const int width = int(shape.box.width), height = int(shape.box.height);
    BitmapPtr image = Bitmap::bitmapRGBAWithSize({double(width), double(height)});
    const double radius = shape.radii[0].x;
    const auto inside = [&](double x, double y, double inset, double r) {
        if (x < inset || y < inset || x > width - inset || y > height - inset) return false;
        const double cx = std::clamp(x, r + inset, width - r - inset), cy = std::clamp(y, r + inset, height - r - inset);
        // Pulled in most half way round the corner, not at all where it meets the sides.
        const double reach = r - cornerInset * std::sin(2 * std::atan2(std::abs(y - cy), std::abs(x - cx)));
        return std::hypot(x - cx, y - cy) <= reach;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int outer = 0, inner = 0;
            for (int sy = 0; sy < 16; ++sy)
                for (int sx = 0; sx < 16; ++sx) {
                    const double px = x + (sx + 0.5) / 16, py = y + (sy + 0.5) / 16;
                    outer += inside(px, py, 0, radius);
                    inner += inside(px, py, shape.borderWidth, std::max(0.0, radius - shape.borderWidth));
                }
            const double a = outer / 256.0, fill = inner / 256.0;
            const auto sample = [&](double f, double b) { return uint8_t(std::lround(255 * (fill * f + (a - fill) * b))); };
            uint8_t* p = image->row(y) + 4 * x;
            p[0] = sample(kWhite.red, kGrey.red);
            p[1] = sample(kWhite.green, kGrey.green);
            p[2] = sample(kWhite.blue, kGrey.blue);
            p[3] = uint8_t(std::lround(255 * a));
        }
    return image;
}

TEST(ShapeMatch, AcceptsTheBoxItDrawsAndNothingElse)
{
    const LayerShape thin = card({0, 0, 120, 60}, 12, 1);
    const LayerShape square = card({0, 0, 120, 60}, 0, 0);
    const struct {
        const char* name;
        LayerShape shape;
        BitmapPtr pixels;
        bool matches;
    } cases[] = {
        {"a square box", square, painted(square), true},
        {"a thin border round a large radius", thin, painted(thin), true},
        {"corners running half a pixel inside the curve", thin, painted(thin, 0.5), true},
        {"corners two pixels inside the curve", thin, painted(thin, 2), false},
        {"a box a pixel shorter than the shape", card({0, 0, 120, 61}, 12, 1), painted(thin), false},
        {"a thicker border", card({0, 0, 120, 60}, 12, 2), painted(thin), false},
        {"square corners where the pixels are round", card({0, 0, 120, 60}, 0, 1), painted(thin), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shapeMatchesPixels(c.shape, *c.pixels, {0, 0}), c.matches) << c.name;
}

// The page may round an edge a pixel away from where the box's reported
// position rounds; the shape then takes the pixels' edge, but never moves
// further, nor to an edge that is not crisp.
TEST(ShapeMatch, SnapsToTheCrispEdgeOfThePixelsAPixelAway)
{
    const LayerShape drawn = card({0, 0, 120, 60}, 12, 1);
    const BitmapPtr pixels = painted(drawn);
    const struct {
        const char* name;
        Rect reported;
        Rect snapped;
    } cases[] = {
        {"in place", {0, 0, 120, 60}, {0, 0, 120, 60}},
        {"bottom a pixel high", {0, 0, 120, 61}, {0, 0, 120, 60}},
        {"top and left a pixel off", {-1, 1, 121, 59}, {0, 0, 120, 60}},
        {"two pixels off stays", {0, 0, 120, 62}, {0, 0, 120, 62}},
    };
    for (const auto& c : cases) {
        const LayerShape snapped = shapeSnappedToPixels(card(c.reported, 12, 1), *pixels, {0, 0});
        EXPECT_EQ(snapped.box, c.snapped) << c.name;
        EXPECT_EQ(shapeMatchesPixels(snapped, *pixels, {0, 0}), c.snapped == drawn.box) << c.name;
    }

    BitmapPtr soft = painted(drawn);
    for (int y = 0; y < 60; ++y) soft->row(y)[4 * 119 + 3] /= 2; // a half-covered right edge
    EXPECT_EQ(shapeSnappedToPixels(card({0, 0, 121, 60}, 12, 1), *soft, {0, 0}).box, (Rect{0, 0, 121, 60}));
}

} // namespace
