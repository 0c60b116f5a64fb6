// A box becomes a shape only where the shape's drawing shows the box's
// pixels. The pixels here are the page's way of drawing boxes stood in by
// hand: crisp edges on whole pixels, and rounded corners that run a little
// inside the true curve.
#include "capture/ShapeLayerExtraction.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>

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
    BitmapPtr image = Bitmap::transparent({double(width), double(height)});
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

// A translucent background becomes a shape whose layer carries the
// background's alpha as its opacity, its pixels held as they are beneath
// it; not with a border or a gradient, which the opacity would fade too.
TEST(ShapeMatch, TranslucentBackgroundsBecomeShapesBeneathTheirOpacity)
{
    const auto facts = [](const char* background, double border, const char* image = "none") {
        BoxFacts f;
        f.box = {10, 10, 40, 20};
        f.background = QString::fromLatin1(background);
        f.backgroundImage = QString::fromLatin1(image);
        f.borderWidth = border;
        f.borderColor = QStringLiteral("rgb(0, 0, 0)");
        return f;
    };
    const struct {
        const char* name;
        BoxFacts facts;
        bool shape;
    } cases[] = {
        {"a translucent background", facts("rgba(33, 150, 243, 0.4)", 0), true},
        {"a translucent background with a border", facts("rgba(33, 150, 243, 0.4)", 1), false},
        {"a translucent gradient", facts("rgba(0, 0, 0, 0)", 0, "linear-gradient(rgba(0, 0, 0, 0.5), rgb(0, 0, 0))"), false},
        {"no background", facts("rgba(0, 0, 0, 0)", 0), false},
    };
    for (const auto& c : cases) EXPECT_EQ(layerShapeFor(c.facts, 1).has_value(), c.shape) << c.name;

    const LayerShape glass = *layerShapeFor(cases[0].facts, 1);
    EXPECT_EQ(fillOpacityByte(glass), 102);
    // The box as the page paints it, at 40 % (premultiplied), reported a
    // pixel left of where it is painted: snapped and matched at its own alpha.
    BitmapPtr pixels = Bitmap::transparent({42, 20});
    const auto paint = [&](int x, int y, double a) {
        const uint8_t p[4] = {uint8_t(std::lround(33 * a)), uint8_t(std::lround(150 * a)), uint8_t(std::lround(243 * a)),
                              uint8_t(std::lround(255 * a))};
        std::memcpy(pixels->row(y) + 4 * x, p, 4);
    };
    for (int y = 0; y < 20; ++y)
        for (int x = 1; x <= 40; ++x) paint(x, y, 0.4);
    LayerShape reported = glass;
    reported.box = {9, 10, 40, 20};
    const LayerShape snapped = shapeSnappedToPixels(reported, *pixels, {9, 10});
    EXPECT_EQ(snapped.box, (Rect{10, 10, 40, 20}));
    EXPECT_TRUE(shapeMatchesPixels(snapped, *pixels, {9, 10}));
    EXPECT_FALSE(shapeMatchesPixels(reported, *pixels, {9, 10}));

    paint(41, 5, 0.2); // a half-covered pixel
    const BitmapPtr beneath = pixelsBeneathOpacity(*pixels, 102);
    const uint8_t* inside = beneath->row(5) + 4 * 20;
    EXPECT_EQ((std::array<int, 4>{inside[0], inside[1], inside[2], inside[3]}), (std::array<int, 4>{33, 150, 243, 255}));
    EXPECT_EQ(beneath->row(5)[4 * 41 + 3], 128); // the half-covered edge stays half covered
    EXPECT_EQ(beneath->row(5)[3], 0);
    EXPECT_EQ(pixelsBeneathOpacity(*pixels, 51)->row(5)[4 * 20 + 3], 255); // never beyond opaque
}

// A box without background is its border: an outline without fill, or a
// rectangle of the border's colour along the one side that has it (at the
// capture's scale); a background beside a one-sided border, or corners
// rounding it, keep the box a picture.
TEST(ShapeMatch, BordersWithoutBackgroundBecomeOutlinesAndRules)
{
    const auto facts = [](const char* background, double border, const char* side, double radius = 0) {
        BoxFacts f;
        f.box = {10, 20, 100, 30};
        f.background = QString::fromLatin1(background);
        f.backgroundImage = QStringLiteral("none");
        f.borderWidth = border;
        f.borderColor = QStringLiteral("rgb(158, 158, 158)");
        f.borderSide = QString::fromLatin1(side);
        for (auto& r : f.radii) r = {radius, radius};
        return f;
    };
    constexpr TextColor kRule{158 / 255.0, 158 / 255.0, 158 / 255.0, 1};
    const struct {
        const char* name;
        BoxFacts facts;
        float scale;
        std::optional<Rect> box;
        double borderWidth;
        TextColor fill;
    } cases[] = {
        {"an outline", facts("rgba(0, 0, 0, 0)", 2, "", 6), 1, Rect{10, 20, 100, 30}, 2, {0, 0, 0, 0}},
        {"a rule below", facts("rgba(0, 0, 0, 0)", 1, "bottom"), 1, Rect{10, 49, 100, 1}, 0, kRule},
        {"a rule above at scale 2", facts("rgba(0, 0, 0, 0)", 1, "top"), 2, Rect{20, 40, 200, 2}, 0, kRule},
        {"a rule at the left", facts("rgba(0, 0, 0, 0)", 4, "left"), 1, Rect{10, 20, 4, 30}, 0, kRule},
        {"a rule at the right", facts("rgba(0, 0, 0, 0)", 4, "right"), 1, Rect{106, 20, 4, 30}, 0, kRule},
        {"a rule beside a background", facts("rgb(255, 255, 255)", 1, "bottom"), 1, std::nullopt, 0, {}},
        {"a rule round a rounded corner", facts("rgba(0, 0, 0, 0)", 1, "bottom", 4), 1, std::nullopt, 0, {}},
        {"neither background nor border", facts("rgba(0, 0, 0, 0)", 0, ""), 1, std::nullopt, 0, {}},
    };
    for (const auto& c : cases) {
        const std::optional<LayerShape> shape = layerShapeFor(c.facts, c.scale);
        ASSERT_EQ(shape.has_value(), c.box.has_value()) << c.name;
        if (!shape) continue;
        EXPECT_EQ(shape->box, *c.box) << c.name;
        EXPECT_DOUBLE_EQ(shape->borderWidth, c.borderWidth) << c.name;
        EXPECT_EQ(shape->fill, c.fill) << c.name;
    }
}

} // namespace
