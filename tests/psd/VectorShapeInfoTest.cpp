#include "ByteComparison.h"
#include "psd/GradientFill.h"
#include "psd/VectorShapeInfo.h"

#include <gtest/gtest.h>

namespace {

constexpr double k = 0.5522847498307936;

LayerShape box(std::array<CornerRadius, 4> radii = {})
{
    LayerShape shape;
    shape.box = {10, 20, 40, 30};
    shape.radii = radii;
    shape.fill = {1, 0.5, 0, 1};
    return shape;
}

// The outline runs clockwise from the top left; a rounded corner gives two
// knots whose free control points lie k of the radius from the corner's ends
// towards the corner, a square corner one knot on the corner.
TEST(LayerShape, OutlineKnots)
{
    const struct {
        const char* name;
        std::array<CornerRadius, 4> radii;
        std::vector<PathKnot> knots;
    } cases[] = {
        {"square", {}, {{{10, 20}, {10, 20}, {10, 20}}, {{50, 20}, {50, 20}, {50, 20}},
                        {{50, 50}, {50, 50}, {50, 50}}, {{10, 50}, {10, 50}, {10, 50}}}},
        {"roundTopRightOnly", {CornerRadius{}, {4, 4}, {}, {}},
         {{{10, 20}, {10, 20}, {10, 20}}, {{46, 20}, {46, 20}, {46 + 4 * k, 20}}, {{50, 24 - 4 * k}, {50, 24}, {50, 24}},
          {{50, 50}, {50, 50}, {50, 50}}, {{10, 50}, {10, 50}, {10, 50}}}},
        {"ellipticalTopLeft", {CornerRadius{8, 6}, {}, {}, {}},
         {{{18 - 8 * k, 20}, {18, 20}, {18, 20}}, {{50, 20}, {50, 20}, {50, 20}}, {{50, 50}, {50, 50}, {50, 50}},
          {{10, 50}, {10, 50}, {10, 50}}, {{10, 26}, {10, 26}, {10, 26 - 6 * k}}}},
    };
    for (const auto& c : cases) {
        const std::vector<PathKnot> knots = box(c.radii).outline();
        ASSERT_EQ(knots.size(), c.knots.size()) << c.name;
        for (std::size_t i = 0; i < knots.size(); ++i) {
            for (const auto& [got, want] : {std::pair{knots[i].preceding, c.knots[i].preceding},
                                            std::pair{knots[i].anchor, c.knots[i].anchor},
                                            std::pair{knots[i].leaving, c.knots[i].leaving}}) {
                EXPECT_NEAR(got.x, want.x, 1e-9) << c.name << " knot " << i;
                EXPECT_NEAR(got.y, want.y, 1e-9) << c.name << " knot " << i;
            }
        }
    }
    EXPECT_EQ(box({CornerRadius{4, 4}, {4, 4}, {4, 4}, {4, 4}}).outline().size(), 8u);
}

TEST(LayerShape, InsetShrinksBoxAndRadii)
{
    LayerShape shape = box({CornerRadius{8, 6}, {2, 2}, {}, {3, 9}});
    shape.borderWidth = 3;
    const LayerShape inner = shape.inset(3);
    EXPECT_EQ(inner.box, (Rect{13, 23, 34, 24}));
    EXPECT_EQ(inner.radii[0], (CornerRadius{5, 3}));
    EXPECT_EQ(inner.radii[1], (CornerRadius{0, 0}));
    EXPECT_EQ(inner.radii[3], (CornerRadius{0, 6}));
    EXPECT_FALSE(inner.hasBorder());
}

// Version 3, no flags, the two fill rule records, the subpath's length
// record and one unlinked knot record per knot, 26 bytes each; points as
// 8.24 shares of the document's height, then width.
TEST(VectorShapeInfo, VectorMaskLayout)
{
    const QByteArray d = VectorShapeInfo(box(), {100, 200}).vectorMaskData();
    ASSERT_EQ(d.size(), 8 + 26 * (3 + 4));
    EXPECT_TRUE(sameBytes(d.left(8), hexBytes("00 00 00 03 00 00 00 00")));
    EXPECT_TRUE(sameBytes(d.mid(8, 26), hexBytes("00 06") + QByteArray(24, '\0')));
    EXPECT_TRUE(sameBytes(d.mid(34, 26), hexBytes("00 08 00 00") + QByteArray(22, '\0')));
    EXPECT_TRUE(sameBytes(d.mid(60, 26), hexBytes("00 00 00 04 00 01 00 01") + QByteArray(18, '\0')));
    const QByteArray topLeft = hexBytes("00 02") + hexBytes("00 19 99 9A 00 19 99 9A").repeated(3);
    EXPECT_TRUE(sameBytes(d.mid(86, 26), topLeft)); // y 20/200 = 0.1, x 10/100 = 0.1
    EXPECT_EQ(u32At(d, 86 + 26 * 2 + 2 + 8 + 4), uint32_t(std::llround(0.5 * (1 << 24)))); // x 50/100 of the bottom right
}

TEST(VectorShapeInfo, BlocksOfTheLayer)
{
    LayerShape shape = box();
    const QByteArray plain = VectorShapeInfo(shape, {100, 200}).data();
    EXPECT_TRUE(sameBytes(plain.left(8), "8BIMSoCo"));
    EXPECT_TRUE(plain.contains("8BIMvmsk"));
    EXPECT_FALSE(plain.contains("8BIMvscg"));
    EXPECT_FALSE(plain.contains("8BIMvstk"));
    shape.borderWidth = 2;
    shape.borderColor = {0, 0, 1, 1};
    const QByteArray bordered = VectorShapeInfo(shape, {100, 200}).data();
    EXPECT_TRUE(sameBytes(bordered.left(plain.size()), plain));
    EXPECT_TRUE(sameBytes(bordered.mid(plain.size(), 12), "8BIMvscg" + hexBytes("00 00 00 74")));
    EXPECT_TRUE(sameBytes(bordered.mid(plain.size() + 12, 8), "SoCo" + hexBytes("00 00 00 10")));
    EXPECT_TRUE(bordered.contains("8BIMvstk"));
    EXPECT_TRUE(bordered.contains("strokeStyleAlignInside"));
    EXPECT_TRUE(bordered.contains(QByteArray("fillEnabledbool\x01", 16)));
    EXPECT_EQ(bordered.size() % 2, 0);

    // An outline without fill: its fill setting holds the border's colour,
    // and the stroke turns the fill off.
    LayerShape outline = shape;
    outline.fill = {0, 0, 0, 0};
    const QByteArray unfilled = VectorShapeInfo(outline, {100, 200}).data();
    LayerShape borderColoured = box();
    borderColoured.fill = shape.borderColor;
    const QByteArray colourBlocks = VectorShapeInfo(borderColoured, {100, 200}).data();
    EXPECT_TRUE(sameBytes(unfilled.left(colourBlocks.size()), colourBlocks));
    EXPECT_TRUE(unfilled.contains(QByteArray("fillEnabledbool\x00", 16)));
    EXPECT_EQ(unfilled.size(), bordered.size());
}

// A gradient fill replaces the solid colour; the blocks hold its stops,
// angle and type.
TEST(VectorShapeInfo, GradientFillReplacesTheColour)
{
    LayerShape shape = box();
    shape.gradient = LayerGradient{LayerGradient::Kind::Linear, 0, 40, {{{1, 0, 0, 1}, 0}, {{0, 0, 1, 1}, 1}}};
    const QByteArray d = VectorShapeInfo(shape, {100, 200}).data();
    EXPECT_TRUE(sameBytes(d.left(8), "8BIMGdFl"));
    EXPECT_FALSE(d.contains("8BIMSoCo"));
    EXPECT_TRUE(d.contains("8BIMvmsk"));
    for (const char* key : {"Grdn", "CstS", "Clrs", "Clrt", "Lctn", "Mdpn", "TrnS", "#Ang", "Lnr ", "Scl "})
        EXPECT_TRUE(d.contains(key)) << key;
    EXPECT_EQ(d.size() % 2, 0);
}

// Readers lay a gradient across a length that runs from the box's width at
// 0° to its height at 90°; the scale makes up the gradient's own length.
TEST(GradientFill, AngleAndScale)
{
    using Kind = LayerGradient::Kind;
    const struct {
        const char* name;
        LayerGradient gradient;
        double angle;
        double scale;
    } cases[] = {
        {"across", {Kind::Linear, 180, 200, {}}, 180, 100},
        {"down, a hair short of the quarter turn", {Kind::Linear, -90, 50, {}}, -90 - 1e-6, 100},
        {"up", {Kind::Linear, 90, 50, {}}, 90 - 1e-6, 100},
        {"diagonal", {Kind::Linear, 45, 250 / std::sqrt(2.0), {}}, 45, 100 * (250 / std::sqrt(2.0)) / 125},
        {"radial", {Kind::Radial, 0, 50, {}}, 0, 50},
    };
    for (const auto& c : cases) {
        const GradientFill fill(c.gradient, {200, 50});
        EXPECT_NEAR(fill.angle(), c.angle, 1e-9) << c.name;
        EXPECT_NEAR(fill.scale(), c.scale, 1e-4) << c.name;
    }
}

} // namespace
