/*
 * Checks that parseCssGradient turns a computed background-image value and a box size into a
 * LayerGradient with a kind, an angle, a length and stop positions, or into nothing for values it
 * does not take. Every case uses a 200 × 100 box and compares against figures worked out by hand.
 */
#include "capture/CssGradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using Kind = LayerGradient::Kind;

// Computed `background-image` values as the page reports them, over a box
// of 200 × 100 CSS pixels.
TEST(CssGradient, ResolvesDirectionLengthAndStops)
{
    // For a 45° line over 200 × 100 the line runs |200 sin 45°| + |100 cos 45°| = 300 / √2 ≈
    // 212.13 pixels, and 135deg gives the same length.
    const double diagonal45 = (200 + 100) / std::sqrt(2.0);
    const struct {
        const char* name;
        const char* css;
        Kind kind;
        double angle;  // degrees counter-clockwise from the right
        double length; // pixels: the gradient line, or the radius
        // These are fractions of the line. Where the first or last given stop is not at 0 or 1, an
        // end stop appears there, so 10% and 150px over 200 pixels give 0, 0.1, 0.75, 1.
        std::vector<double> positions;
    } cases[] = {
        {"default is to bottom", "linear-gradient(rgb(255, 255, 255), rgb(0, 0, 0))", Kind::Linear, -90, 100, {0, 1}},
        {"to right", "linear-gradient(to right, rgb(255, 0, 0), rgb(0, 0, 255))", Kind::Linear, 0, 200, {0, 1}},
        {"45deg", "linear-gradient(45deg, rgb(255, 0, 0), rgb(0, 0, 255))", Kind::Linear, 45, diagonal45, {0, 1}},
        {"turns", "linear-gradient(0.5turn, rgb(255, 0, 0), rgb(0, 0, 255))", Kind::Linear, -90, 100, {0, 1}},
        {"to top right", "linear-gradient(to right top, rgb(255, 0, 0), rgb(0, 0, 255))", Kind::Linear,
         90 - std::atan2(100, 200) * 180 / std::numbers::pi, 2 * 200 * 100 / std::hypot(200, 100), {0, 1}},
        {"three stops spread evenly", "linear-gradient(135deg, rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255))",
         Kind::Linear, -45, diagonal45, {0, 0.5, 1}},
        {"positions in percent and pixels", "linear-gradient(to right, rgb(255, 0, 0) 10%, rgb(0, 0, 255) 150px)",
         Kind::Linear, 0, 200, {0, 0.1, 0.75, 1}},
        {"a position below an earlier one moves up", "linear-gradient(to right, rgb(255, 0, 0) 60%, rgb(0, 0, 255) 20%)",
         Kind::Linear, 0, 200, {0, 0.6, 0.6, 1}},
        {"two positions to a colour", "linear-gradient(to right, rgb(255, 0, 0) 0% 30%, rgb(0, 0, 255) 30% 100%)",
         Kind::Linear, 0, 200, {0, 0.3, 0.3, 1}},
        {"circle to the farthest corner", "radial-gradient(circle, rgb(255, 0, 0), rgb(0, 0, 255))", Kind::Radial, 0,
         std::hypot(100, 50), {0, 1}},
        {"circle to the closest side", "radial-gradient(circle closest-side at 50% 50%, rgb(255, 0, 0), rgb(0, 0, 255))",
         Kind::Radial, 0, 50, {0, 1}},
        {"circle of a length", "radial-gradient(40px at center, rgb(255, 0, 0), rgb(0, 0, 255) 50%)", Kind::Radial, 0,
         40, {0, 0.5, 1}},
    };
    for (const auto& c : cases) {
        const std::optional<LayerGradient> g = parseCssGradient(QString::fromLatin1(c.css), {200, 100});
        ASSERT_TRUE(g) << c.name;
        EXPECT_EQ(g->kind, c.kind) << c.name;
        // CSS angles run clockwise from up, so 45deg becomes 45 here, 135deg −45, and 0.5turn
        // (180deg) −90. A centred circle reaching its farthest corner has radius hypot(100, 50) ≈
        // 111.8.
        EXPECT_NEAR(g->angle, c.angle, 1e-9) << c.name;
        EXPECT_NEAR(g->length, c.length, 1e-9) << c.name;
        ASSERT_EQ(g->stops.size(), c.positions.size()) << c.name;
        for (std::size_t i = 0; i < c.positions.size(); ++i) EXPECT_NEAR(g->stops[i].position, c.positions[i], 1e-9) << c.name;
    }
}

// Stops beyond either end are cut there, the colour at the cut mixed from
// its neighbours.
TEST(CssGradient, StopsOutsideTheLineAreCut)
{
    // The black stop at −100% lies a whole line before the start, so the colour at 0 is halfway to
    // white (red 0.5), and the cut stop takes the first stop's place, leaving two.
    const auto g = parseCssGradient(QStringLiteral("linear-gradient(to right, rgb(0, 0, 0) -100%, rgb(255, 255, 255) 100%)"), {200, 100});
    ASSERT_TRUE(g);
    ASSERT_EQ(g->stops.size(), 2u);
    EXPECT_NEAR(g->stops.front().color.red, 0.5, 1e-9);
    EXPECT_NEAR(g->stops.back().color.red, 1, 1e-9);
}

TEST(CssGradient, RefusesWhatIsNoPlainGradient)
{
    // Each value holds something the parser does not take: no gradient, an image, repetition, a
    // second layer, a translucent stop, a bare hint, an interpolation space, an em length, an
    // ellipse on a wide box, an off-centre circle, a conic gradient or a lone stop.
    const char* refused[] = {
        "none",
        "url(\"picture.png\")",
        "repeating-linear-gradient(rgb(255, 0, 0), rgb(0, 0, 255) 10px)",
        "linear-gradient(rgb(255, 0, 0), rgb(0, 0, 255)), url(\"picture.png\")",
        "linear-gradient(rgb(255, 0, 0), rgba(0, 0, 255, 0.5))",
        "linear-gradient(rgb(255, 0, 0), 30%, rgb(0, 0, 255))",
        "linear-gradient(in oklab, rgb(255, 0, 0), rgb(0, 0, 255))",
        "linear-gradient(rgb(255, 0, 0) 1em, rgb(0, 0, 255))",
        "radial-gradient(rgb(255, 0, 0), rgb(0, 0, 255))",                 // an ellipse over a wide box
        "radial-gradient(circle at 20% 30%, rgb(255, 0, 0), rgb(0, 0, 255))",
        "conic-gradient(rgb(255, 0, 0), rgb(0, 0, 255))",
        "linear-gradient(rgb(255, 0, 0))",
    };
    for (const char* css : refused) EXPECT_FALSE(parseCssGradient(QString::fromLatin1(css), {200, 100})) << css;
    // An ellipse over a square box is a circle.
    EXPECT_TRUE(parseCssGradient(QStringLiteral("radial-gradient(rgb(255, 0, 0), rgb(0, 0, 255))"), {80, 80}));
}

} // namespace
