// Blending children of isolated and pass-through groups, composited by the
// model and kept right when the tree is simplified.
#include "model/TSImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// Treats the buffer as sixteen packed 4-byte pixels and writes R, G, B and full alpha into each.
BitmapPtr filled(uint8_t r, uint8_t g, uint8_t b)
{
    BitmapPtr bitmap = Bitmap::transparent({4, 4});
    for (int64_t i = 0; i < 16; ++i) {
        uint8_t* p = bitmap->bitmapData() + 4 * i;
        p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    }
    return bitmap;
}

// Packs red, green and blue as 0xRRGGBB and ignores alpha, so white reads 0xffffff and blue
// 0x0000ff.
uint32_t colourAt(const Bitmap& bitmap, int x, int y)
{
    const uint8_t* p = bitmap.row(y) + 4 * x;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// A yellow backdrop and a group holding a blue layer that blends by
// difference: over yellow it gives white, over nothing blue.
struct Document {
    TSImage image{{4, 4}};
    GroupPtr group;
    LayerPtr blue;
    Document(bool isolated)
    {
        image.addLayer(filled(255, 255, 0), QStringLiteral("yellow"), {0, 0});
        group = image.addGroup(QStringLiteral("parent"));
        group->setIsolated(isolated);
        // At opacity zero this layer adds nothing to the picture but gives the group a second
        // child, so the group is not collapsed until a test erases it.
        group->addLayer(filled(0, 0, 255), QStringLiteral("other"), {0, 0})->setOpacity(0.0f);
        blue = group->addLayer(filled(0, 0, 255), QStringLiteral("blue"), {0, 0});
        blue->setBlendMode(BlendMode::Difference);
    }
};

// Pass-through: blue differenced with yellow (255, 255, 0) gives (255, 255, 255). Isolated: blue
// is first differenced with an empty backdrop, stays blue, and then covers the yellow normally.
TEST(GroupBlending, PassThroughGroupsLetChildrenBlendWithTheBackdrop)
{
    Document pass(false);
    EXPECT_FALSE(pass.group->compositesApart());
    EXPECT_EQ(colourAt(*pass.image.compositedImage(), 1, 1), 0xffffffu);
    Document isolated(true);
    EXPECT_TRUE(isolated.group->compositesApart());
    EXPECT_EQ(colourAt(*isolated.image.compositedImage(), 1, 1), 0x0000ffu);
}

// The group's composite is plain blue, and the group itself differences it onto yellow, giving
// white; a non-normal group blend alone makes the group composite apart.
TEST(GroupBlending, ABlendingGroupBlendsItsComposite)
{
    Document doc(false);
    doc.blue->setBlendMode(BlendMode::Normal);
    doc.group->setBlendMode(BlendMode::Difference);
    EXPECT_TRUE(doc.group->compositesApart());
    EXPECT_EQ(colourAt(*doc.image.compositedImage(), 1, 1), 0xffffffu);
}

// For both group kinds, collapsing the single-child group must leave yellow plus the blue leaf at
// the top level. Flattening every group must keep the colour, so the Difference mode still meets
// the same backdrop.
TEST(GroupBlending, SimplifyingTheTreeKeepsTheComposite)
{
    for (const bool isolated : {false, true}) {
        SCOPED_TRACE(isolated);
        Document collapsed(isolated);
        // Erasing the transparent child leaves the group with only the blue layer.
        collapsed.group->mutableChildren().erase(collapsed.group->mutableChildren().begin());
        const uint32_t before = colourAt(*collapsed.image.compositedImage(), 1, 1);
        collapsed.image.replaceGroupsWithOnlyOneSubLayer();
        EXPECT_EQ(collapsed.image.children()->size(), 2u);
        EXPECT_EQ(colourAt(*collapsed.image.compositedImage(), 1, 1), before);

        Document flattened(isolated);
        const uint32_t composite = colourAt(*flattened.image.compositedImage(), 1, 1);
        flattened.image.flattenGroupsDeeperThan(0);
        EXPECT_EQ(colourAt(*flattened.image.compositedImage(), 1, 1), composite);
        for (const LayerPtr& child : *flattened.image.children()) EXPECT_FALSE(child->isGroup());
    }
}

// With only normal layers the composite must match the plain path. Red channel: (10·127 + 255·128)
// / 255 ≈ 133 = 0x85; green and blue give 0x8a and 0x8f the same way.
TEST(GroupBlending, DocumentsWithoutBlendingCompositeAsBefore)
{
    TSImage image({4, 4});
    image.addLayer(filled(10, 20, 30), QStringLiteral("a"), {0, 0})->setOpacity(0.5f);
    EXPECT_FALSE(image.hasBlendingDescendant());
    const BitmapPtr merged = image.compositedImage();
    // (10, 20, 30) at opacity byte 127 on white, composited on white directly.
    EXPECT_EQ(colourAt(*merged, 0, 0), 0x858a8fu);
}

// Translucent noise, premultiplied, the same for the same seed.
BitmapPtr noise(Size size, uint32_t seed)
{
    BitmapPtr bitmap = Bitmap::transparent(size);
    for (int64_t i = 0; i < bitmap->width() * bitmap->height(); ++i) {
        uint8_t* p = bitmap->bitmapData() + 4 * i;
        // A linear congruential step; its top byte becomes alpha.
        seed = seed * 1664525u + 1013904223u;
        const uint8_t alpha = uint8_t(seed >> 24);
        // Taking each channel modulo alpha + 1 keeps it at or below alpha, so the pixel is valid
        // premultiplied; alpha 0 forces all channels to 0.
        for (int c = 0; c < 3; ++c) p[c] = uint8_t((seed >> (8 * c)) % (uint32_t(alpha) + 1));
        p[3] = alpha;
    }
    return bitmap;
}

// Every band from rowsWithWhiteBackground must match the same rows of imageWithWhiteBackground
// byte for byte. This holds with and without white, for bands of 1, 3, 7 and all 40 rows.
TEST(GroupBlending, CompositingInBandsGivesTheSameRows)
{
    // Fractional and negative positions, layers reaching past the bottom,
    // pass-through, isolated, translucent and blending groups.
    TSImage image({23, 40});
    image.addLayer(noise({23, 40}, 1), QStringLiteral("back"), {0, 0});
    const GroupPtr pass = image.addGroup(QStringLiteral("pass"));
    pass->addLayer(noise({10, 12}, 2), QStringLiteral("a"), {2.5, 3.49});
    pass->addLayer(noise({9, 30}, 3), QStringLiteral("b"), {-1.5, 14.5})->setBlendMode(BlendMode::Multiply);
    const GroupPtr isolated = pass->addGroup(QStringLiteral("isolated"));
    isolated->setIsolated(true);
    isolated->addLayer(noise({12, 9}, 4), QStringLiteral("c"), {8.4, 20.6});
    isolated->addLayer(noise({7, 15}, 5), QStringLiteral("d"), {11, 25})->setBlendMode(BlendMode::Difference);
    const GroupPtr faded = image.addGroup(QStringLiteral("faded"));
    faded->setOpacity(0.5f);
    faded->addLayer(noise({20, 6}, 6), QStringLiteral("e"), {3, -2.5});
    faded->addLayer(noise({5, 20}, 7), QStringLiteral("f"), {15.5, 30});
    const GroupPtr screened = image.addGroup(QStringLiteral("screened"));
    screened->setBlendMode(BlendMode::Screen);
    screened->addLayer(noise({6, 6}, 8), QStringLiteral("g"), {1.5, 33.5});

    for (const bool white : {true, false}) {
        const BitmapPtr whole = image.imageWithWhiteBackground(white);
        for (const int64_t bandRows : {1, 3, 7, 40}) {
            SCOPED_TRACE(testing::Message() << "white " << white << ", bands of " << bandRows);
            for (int64_t top = 0; top < image.height(); top += bandRows) {
                // The last band may be shorter: with bands of 7 they start at 0, 7, ..., 35, and
                // the last has 5 rows.
                const int64_t rows = std::min<int64_t>(bandRows, image.height() - top);
                const BitmapPtr band = image.rowsWithWhiteBackground(white, top, rows);
                ASSERT_EQ(band->width(), whole->width());
                ASSERT_EQ(band->height(), rows);
                for (int64_t y = 0; y < rows; ++y)
                    ASSERT_EQ(0, std::memcmp(band->row(y), whole->row(top + y), std::size_t(4 * whole->width())))
                        << "row " << top + y;
            }
        }
    }
}

} // namespace
