// The blend functions and the compositing formula against values worked out
// by hand from the W3C compositing formulas.
#include "model/BlendFormulas.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Colour channels run from 0 to 1. expected is what the mode's blend function gives for this
// backdrop and source.
struct BlendCase {
    const char* name;
    BlendMode mode;
    BlendColor backdrop;
    BlendColor source;
    BlendColor expected;
};

// For example, multiply gives 0.5 * 0.4 = 0.2, screen gives 0.5 + 0.4 - 0.2 = 0.7, and difference
// gives |0.2 - 0.7| = 0.5.
const std::vector<BlendCase> kBlendCases = {
    {"multiply", BlendMode::Multiply, {0.5f, 0.2f, 1}, {0.4f, 1, 0.5f}, {0.2f, 0.2f, 0.5f}},
    {"screen", BlendMode::Screen, {0.5f, 0, 1}, {0.4f, 0.3f, 0}, {0.7f, 0.3f, 1}},
    {"overlay", BlendMode::Overlay, {0.25f, 0.75f, 0}, {0.8f, 0.5f, 1}, {0.4f, 0.75f, 0}},
    {"darken", BlendMode::Darken, {0.3f, 0.6f, 0}, {0.6f, 0.3f, 1}, {0.3f, 0.3f, 0}},
    {"lighten", BlendMode::Lighten, {0.3f, 0.6f, 0}, {0.6f, 0.3f, 1}, {0.6f, 0.6f, 1}},
    {"color-dodge", BlendMode::ColorDodge, {0.3f, 0.6f, 0}, {0.5f, 0.5f, 1}, {0.6f, 1, 0}},
    {"color-burn", BlendMode::ColorBurn, {0.6f, 1, 0.5f}, {0.5f, 0, 0}, {0.2f, 1, 0}},
    {"hard-light", BlendMode::HardLight, {0.6f, 0.6f, 0.6f}, {0.75f, 0.25f, 0.5f}, {0.8f, 0.3f, 0.6f}},
    {"soft-light", BlendMode::SoftLight, {0.25f, 0.5f, 0.81f}, {0.75f, 0.25f, 0.75f}, {0.375f, 0.375f, 0.855f}},
    {"difference", BlendMode::Difference, {0.2f, 0.7f, 1}, {0.7f, 0.2f, 1}, {0.5f, 0.5f, 0}},
    {"exclusion", BlendMode::Exclusion, {0.5f, 0.2f, 1}, {0.5f, 0.7f, 1}, {0.5f, 0.62f, 0}},
    {"linear dodge", BlendMode::LinearDodge, {0.7f, 0.2f, 0}, {0.6f, 0.3f, 0}, {1, 0.5f, 0}},
    {"hue", BlendMode::Hue, {0.2f, 0.6f, 0.2f}, {0, 0, 1}, {0.392f, 0.392f, 0.792f}},
    {"saturation", BlendMode::Saturation, {0.2f, 0.6f, 0.2f}, {0, 0, 0.5f}, {0.141f, 0.641f, 0.141f}},
    {"color", BlendMode::Color, {0.5f, 0.5f, 0.5f}, {1, 0, 0}, {1, 0.2857f, 0.2857f}},
    {"luminosity", BlendMode::Luminosity, {1, 0, 0}, {0.5f, 0.5f, 0.5f}, {1, 0.2857f, 0.2857f}},
};

TEST(BlendFormulas, BlendFunctionsGiveTheHandWorkedValues)
{
    for (const BlendCase& c : kBlendCases) {
        SCOPED_TRACE(c.name);
        const BlendColor out = blendColors(c.mode, c.backdrop, c.source);
        // The 1e-3 tolerance allows for the three-digit hand values of the hue, saturation, color
        // and luminosity rows.
        EXPECT_NEAR(out.r, c.expected.r, 1e-3);
        EXPECT_NEAR(out.g, c.expected.g, 1e-3);
        EXPECT_NEAR(out.b, c.expected.b, 1e-3);
    }
}

// Colours are premultiplied by alpha in backdrop, source and expected alike.
struct PixelCase {
    const char* name;
    BlendMode mode;
    BlendPixel backdrop;
    BlendPixel source;
    BlendPixel expected;
};

const std::vector<PixelCase> kPixelCases = {
    // Half a red multiplied into white: the white shows through half of it.
    {"multiply, translucent source", BlendMode::Multiply, {1, 1, 1, 1}, {0.5f, 0, 0, 0.5f}, {1, 0.5f, 0.5f, 1}},
    // Over nothing, a blend mode is source-over.
    {"difference over clear", BlendMode::Difference, {0, 0, 0, 0}, {0.2f, 0.4f, 0, 0.5f}, {0.2f, 0.4f, 0, 0.5f}},
    {"difference over opaque", BlendMode::Difference, {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}},
    // Two 60 % colours: plus-lighter adds to an opaque result, linear dodge
    // keeps the alpha of source-over.
    {"plus-lighter", BlendMode::PlusLighter, {0.6f, 0, 0, 0.6f}, {0, 0, 0.6f, 0.6f}, {0.6f, 0, 0.6f, 1}},
    {"linear dodge", BlendMode::LinearDodge, {0.6f, 0, 0, 0.6f}, {0, 0, 0.6f, 0.6f}, {0.6f, 0, 0.6f, 0.84f}},
};

TEST(BlendFormulas, CompositingFollowsTheGeneralFormula)
{
    for (const PixelCase& c : kPixelCases) {
        SCOPED_TRACE(c.name);
        const BlendPixel out = compositePixel(c.mode, c.backdrop, c.source);
        EXPECT_NEAR(out.r, c.expected.r, 1e-4);
        EXPECT_NEAR(out.g, c.expected.g, 1e-4);
        EXPECT_NEAR(out.b, c.expected.b, 1e-4);
        // For linear dodge, alpha is 0.6 + 0.6 * (1 - 0.6) = 0.84. For plus-lighter, the sum 1.2
        // is held at 1.
        EXPECT_NEAR(out.a, c.expected.a, 1e-4);
    }
}

} // namespace
