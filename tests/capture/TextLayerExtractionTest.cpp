/*
 * Checks how layerTextFor turns the measured facts of a run of text into a layer's text, at scales
 * 1 and 2, and how parseCssColor reads colour strings. facts builds the shared input: line boxes
 * 90 by 19 px stacked from (10.25, 20.5), so one line gives point text and several give box text.
 * Expected baselines are worked out from fontMetricsFor of the same font at 16 px.
 */
#include "capture/CssColor.h"
#include "capture/FontMetrics.h"
#include "capture/TextLayerExtraction.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Line i starts at y 20.5 + 19 i, so three lines end at 20.5 + 57 = 77.5 and the box is 19 px tall
// per line; facts(0) leaves no line boxes at all.
TextFacts facts(int lines, QString lineHeight = "normal", double fontSize = 16)
{
    TextFacts f;
    f.text = "Hello world";
    for (int i = 0; i < lines; ++i) f.lines.push_back({10.25, 20.5 + 19 * i, 90, 19});
    f.box = {10.25, 20.5, 90, 19.0 * lines};
    f.color = "rgba(255, 0, 51, 0.5)";
    f.lineHeight = lineHeight;
    f.fontSize = fontSize;
    f.fontFamily = "\"Liberation Sans\", Arial, sans-serif";
    f.postScriptName = "LiberationSans";
    return f;
}

TEST(TextLayerExtraction, NothingWithoutTextOrLineBoxes)
{
    // Either an empty string or no line boxes is enough to give no layer.
    TextFacts noText = facts(1);
    noText.text.clear();
    EXPECT_FALSE(layerTextFor(noText, 1));
    EXPECT_FALSE(layerTextFor(facts(0), 1));
}

TEST(TextLayerExtraction, SizeAndLeadingScale)
{
    // Size and leading are multiplied by the scale: 20px at scale 2 gives 40, and normal, which
    // comes out as 18 for 16 px, gives 36; a fractional 18.5 is kept as it is.
    const struct {
        const char* name;
        QString lineHeight;
        float scale;
        float fontSize;
        float leading;
    } cases[] = {
        {"normalAtScale2", "normal", 2, 32, 36},
        {"pixelsAtScale2", "20px", 2, 32, 40},
        {"normalAtScale1", "normal", 1, 16, 18},
        {"fractionalPixels", "18.5px", 1, 16, 18.5},
    };
    for (const auto& c : cases) {
        const auto info = layerTextFor(facts(1, c.lineHeight), c.scale);
        ASSERT_TRUE(info) << c.name;
        EXPECT_FLOAT_EQ(info->fontSize(), c.fontSize) << c.name;
        EXPECT_FLOAT_EQ(info->lineHeight(), c.leading) << c.name;
        EXPECT_EQ(info->fontName(), "LiberationSans") << c.name;
        EXPECT_EQ(info->text(), "Hello world") << c.name;
    }
}

TEST(TextLayerExtraction, OneLineIsPointTextOnTheFirstBaseline)
{
    const auto m = fontMetricsFor("LiberationSans", 16);
    ASSERT_TRUE(m);
    for (float scale : {1.0f, 2.0f}) {
        const auto info = layerTextFor(facts(1), scale);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->bounds().width, 0);
        EXPECT_EQ(info->bounds().height, 0);
        EXPECT_DOUBLE_EQ(info->position().x, 10.25 * scale); // x keeps its fraction
        // The first line's bottom, 20.5 + 19 = 39.5, plus the font's descender is rounded in page
        // pixels and only then scaled, so at scale 2 the baseline always lands on an even pixel.
        EXPECT_DOUBLE_EQ(info->position().y, std::round(20.5 + 19 + m->descender) * scale);
    }
}

TEST(TextLayerExtraction, SeveralLinesAreBoxTextTopAtTheCapHeight)
{
    const auto m = fontMetricsFor("LiberationSans", 16);
    ASSERT_TRUE(m);
    const auto info = layerTextFor(facts(3), 2);
    ASSERT_TRUE(info);
    const Rect b = info->bounds();
    // The box keeps the line boxes' extent times the scale: 90 × 2 = 180 wide and 3 × 19 × 2 = 114
    // tall.
    EXPECT_DOUBLE_EQ(b.width, 180);
    EXPECT_DOUBLE_EQ(b.height, 114);
    // Its top is the first baseline, line bottom plus descender, raised by the cap height before
    // rounding.
    EXPECT_DOUBLE_EQ(b.y, std::round(20.5 + 19 + m->descender - m->capHeight) * 2);
    EXPECT_EQ(std::fmod(b.y, 2.0), 0.0); // rounded before scaling: always even
}

TEST(TextLayerExtraction, UnknownFontKeepsTheEngineName)
{
    TextFacts f = facts(1);
    // A given PostScript name is used as the font name; with none, the first family of font-family
    // is taken without its quotes.
    f.postScriptName = "SomeWebFont-Bold";
    const auto info = layerTextFor(f, 1);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->fontName(), "SomeWebFont-Bold");
    f.postScriptName.clear();
    EXPECT_EQ(layerTextFor(f, 1)->fontName(), "Liberation Sans");
}

// What the page's style says of alignment, spacing, lines and capitals, as
// the layer's text carries it.
TEST(TextLayerExtraction, StyleOfThePage)
{
    // Tracking is letter-spacing in thousandths of the 16 px size: 2 / 16 × 1000 = 125 and -0.4 /
    // 16 × 1000 = -25. Point text is anchored at its alignment's edge of the 90 px line: centred
    // at 10.25 + 45 = 55.25, right at 10.25 + 90 = 100.25.
    const struct {
        const char* name;
        int lines;
        const char* textAlign;
        const char* direction;
        const char* letterSpacing;
        const char* decorationLine;
        const char* textTransform;
        const char* fontVariantCaps;
        TextAlignment alignment;
        int tracking;
        bool underline;
        bool strikethrough;
        TextCaps caps;
        double anchorX; // of point text; box text keeps the box's left
    } cases[] = {
        {"plain", 1, "start", "ltr", "normal", "none", "none", "normal", TextAlignment::Left, 0, false, false, TextCaps::Normal, 10.25},
        {"centred", 1, "center", "ltr", "normal", "none", "none", "normal", TextAlignment::Center, 0, false, false, TextCaps::Normal, 55.25},
        {"webkitCentre", 1, "-webkit-center", "ltr", "normal", "none", "none", "normal", TextAlignment::Center, 0, false, false, TextCaps::Normal, 55.25},
        {"right", 1, "right", "ltr", "normal", "none", "none", "normal", TextAlignment::Right, 0, false, false, TextCaps::Normal, 100.25},
        {"endLtr", 1, "end", "ltr", "normal", "none", "none", "normal", TextAlignment::Right, 0, false, false, TextCaps::Normal, 100.25},
        {"startRtl", 1, "start", "rtl", "normal", "none", "none", "normal", TextAlignment::Right, 0, false, false, TextCaps::Normal, 100.25},
        {"justifiedLineIsLastLine", 1, "justify", "ltr", "normal", "none", "none", "normal", TextAlignment::Left, 0, false, false, TextCaps::Normal, 10.25},
        {"justifiedBox", 3, "justify", "ltr", "normal", "none", "none", "normal", TextAlignment::Justify, 0, false, false, TextCaps::Normal, 10.25},
        {"centredBox", 3, "center", "ltr", "normal", "none", "none", "normal", TextAlignment::Center, 0, false, false, TextCaps::Normal, 10.25},
        {"letterSpacing", 1, "left", "ltr", "2px", "none", "none", "normal", TextAlignment::Left, 125, false, false, TextCaps::Normal, 10.25},
        {"negativeSpacing", 1, "left", "ltr", "-0.4px", "none", "none", "normal", TextAlignment::Left, -25, false, false, TextCaps::Normal, 10.25},
        {"underline", 1, "left", "ltr", "normal", "underline", "none", "normal", TextAlignment::Left, 0, true, false, TextCaps::Normal, 10.25},
        {"bothLines", 1, "left", "ltr", "normal", "underline line-through", "none", "normal", TextAlignment::Left, 0, true, true, TextCaps::Normal, 10.25},
        {"overlineOnly", 1, "left", "ltr", "normal", "overline", "none", "normal", TextAlignment::Left, 0, false, false, TextCaps::Normal, 10.25},
        {"uppercase", 1, "left", "ltr", "normal", "none", "uppercase", "normal", TextAlignment::Left, 0, false, false, TextCaps::AllCaps, 10.25},
        {"smallCaps", 1, "left", "ltr", "normal", "none", "none", "small-caps", TextAlignment::Left, 0, false, false, TextCaps::SmallCaps, 10.25},
        {"uppercaseWins", 1, "left", "ltr", "normal", "none", "uppercase", "small-caps", TextAlignment::Left, 0, false, false, TextCaps::AllCaps, 10.25},
        {"capitalize", 1, "left", "ltr", "normal", "none", "capitalize", "normal", TextAlignment::Left, 0, false, false, TextCaps::Normal, 10.25},
    };
    // end in ltr and start in rtl both come out right. justify on a single line, which is its
    // last, falls back to left while a three-line box keeps Justify. overline sets neither flag,
    // uppercase overrides small-caps and capitalize leaves the caps normal.
    for (const auto& c : cases) {
        for (float scale : {1.0f, 2.0f}) {
            TextFacts f = facts(c.lines);
            f.textAlign = c.textAlign;
            f.direction = c.direction;
            f.letterSpacing = c.letterSpacing;
            f.decorationLine = c.decorationLine;
            f.textTransform = c.textTransform;
            f.fontVariantCaps = c.fontVariantCaps;
            const auto info = layerTextFor(f, scale);
            ASSERT_TRUE(info) << c.name;
            EXPECT_EQ(info->alignment(), c.alignment) << c.name;
            EXPECT_EQ(info->tracking(), c.tracking) << c.name; // a share of the size: the same at any scale
            EXPECT_EQ(info->underline(), c.underline) << c.name;
            EXPECT_EQ(info->strikethrough(), c.strikethrough) << c.name;
            EXPECT_EQ(info->caps(), c.caps) << c.name;
            // The expected x is scaled from the page value, so 55.25 becomes 110.5 at scale 2.
            EXPECT_DOUBLE_EQ(info->position().x, c.anchorX * scale) << c.name;
        }
    }
}

TEST(CssColor, Forms)
{
    const struct {
        const char* text;
        std::optional<TextColor> expected;
    } cases[] = {
        {"rgb(255, 0, 51)", TextColor{1, 0, 0.2, 1}},
        {"rgba(0, 0, 0, 0.25)", TextColor{0, 0, 0, 0.25}},
        {"rgb(255 255 255 / 50%)", TextColor{1, 1, 1, 0.5}},
        {"transparent", std::nullopt},
        {"rgb(1, 2)", std::nullopt},
    };
    // rgb(255, 0, 51) gives blue 51 / 255 = 0.2; transparent and a colour with only two channels
    // both yield no colour.
    for (const auto& c : cases) EXPECT_EQ(parseCssColor(c.text), c.expected) << c.text;
}

} // namespace
