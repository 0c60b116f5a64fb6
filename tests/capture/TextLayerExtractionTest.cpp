#include "capture/CssColor.h"
#include "capture/FontMetrics.h"
#include "capture/TextLayerExtraction.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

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
    TextFacts noText = facts(1);
    noText.text.clear();
    EXPECT_FALSE(layerTextFor(noText, 1));
    EXPECT_FALSE(layerTextFor(facts(0), 1));
}

TEST(TextLayerExtraction, SizeAndLeadingScale)
{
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
    EXPECT_DOUBLE_EQ(b.width, 180);
    EXPECT_DOUBLE_EQ(b.height, 114);
    EXPECT_DOUBLE_EQ(b.y, std::round(20.5 + 19 + m->descender - m->capHeight) * 2);
    EXPECT_EQ(std::fmod(b.y, 2.0), 0.0); // rounded before scaling: always even
}

TEST(TextLayerExtraction, UnknownFontKeepsTheEngineName)
{
    TextFacts f = facts(1);
    f.postScriptName = "SomeWebFont-Bold";
    const auto info = layerTextFor(f, 1);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->fontName(), "SomeWebFont-Bold");
    f.postScriptName.clear();
    EXPECT_EQ(layerTextFor(f, 1)->fontName(), "Liberation Sans");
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
    for (const auto& c : cases) EXPECT_EQ(parseCssColor(c.text), c.expected) << c.text;
}

} // namespace
