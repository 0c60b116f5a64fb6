/*
 * Checks that fontMetricsFor finds an installed font by its PostScript name at a size in pixels
 * and returns its descender and cap height scaled to that size, falling back to a given family and
 * then to a sans font.
 */
#include "capture/FontMetrics.h"

#include <gtest/gtest.h>

namespace {

TEST(FontMetrics, InstalledFontByPostScriptName)
{
    const auto m = fontMetricsFor("LiberationSans", 100);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->postScriptName, "LiberationSans");
    // Liberation Sans: descender -0.212 em, cap height about 0.69 em
    // (the exact figure differs between its releases).
    EXPECT_NEAR(m->descender, -21.2, 0.5);
    EXPECT_NEAR(m->capHeight, 69, 3.0);
}

TEST(FontMetrics, UnknownNameFallsBackToTheFamilyThenToSans)
{
    // The third argument names a family to try when the PostScript name is not installed.
    const auto byFamily = fontMetricsFor("NoSuchFont-Bold", 10, "Liberation Serif");
    ASSERT_TRUE(byFamily);
    EXPECT_TRUE(byFamily->postScriptName.startsWith("LiberationSerif")) << byFamily->postScriptName.toStdString();
    const auto fallback = fontMetricsFor("NoSuchFont-Regular", 10);
    ASSERT_TRUE(fallback);
    EXPECT_LT(fallback->descender, 0);
    EXPECT_GT(fallback->capHeight, 0);
}

TEST(FontMetrics, MetricsScaleWithTheSize)
{
    const auto small = fontMetricsFor("DejaVuSans", 10);
    const auto big = fontMetricsFor("DejaVuSans", 20);
    ASSERT_TRUE(small && big);
    EXPECT_DOUBLE_EQ(big->capHeight, 2 * small->capHeight);
    EXPECT_DOUBLE_EQ(big->descender, 2 * small->descender);
}

} // namespace
