// Blending children of isolated and pass-through groups, composited by the
// model and kept right when the tree is simplified.
#include "model/TSImage.h"

#include <gtest/gtest.h>

namespace {

BitmapPtr filled(uint8_t r, uint8_t g, uint8_t b)
{
    BitmapPtr bitmap = Bitmap::bitmapRGBAWithSize({4, 4});
    for (int64_t i = 0; i < 16; ++i) {
        uint8_t* p = bitmap->bitmapData() + 4 * i;
        p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    }
    return bitmap;
}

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
        group->addLayer(filled(0, 0, 255), QStringLiteral("other"), {0, 0})->setOpacity(0.0f);
        blue = group->addLayer(filled(0, 0, 255), QStringLiteral("blue"), {0, 0});
        blue->setBlendMode(BlendMode::Difference);
    }
};

TEST(GroupBlending, PassThroughGroupsLetChildrenBlendWithTheBackdrop)
{
    Document pass(false);
    EXPECT_FALSE(pass.group->compositesApart());
    EXPECT_EQ(colourAt(*pass.image.compositedImage(), 1, 1), 0xffffffu);
    Document isolated(true);
    EXPECT_TRUE(isolated.group->compositesApart());
    EXPECT_EQ(colourAt(*isolated.image.compositedImage(), 1, 1), 0x0000ffu);
}

TEST(GroupBlending, ABlendingGroupBlendsItsComposite)
{
    Document doc(false);
    doc.blue->setBlendMode(BlendMode::Normal);
    doc.group->setBlendMode(BlendMode::Difference);
    EXPECT_TRUE(doc.group->compositesApart());
    EXPECT_EQ(colourAt(*doc.image.compositedImage(), 1, 1), 0xffffffu);
}

TEST(GroupBlending, SimplifyingTheTreeKeepsTheComposite)
{
    for (const bool isolated : {false, true}) {
        SCOPED_TRACE(isolated);
        Document collapsed(isolated);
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

TEST(GroupBlending, DocumentsWithoutBlendingCompositeAsBefore)
{
    TSImage image({4, 4});
    image.addLayer(filled(10, 20, 30), QStringLiteral("a"), {0, 0})->setOpacity(0.5f);
    EXPECT_FALSE(image.hasBlendingDescendant());
    const BitmapPtr merged = image.compositedImage();
    // (10, 20, 30) at opacity byte 127 on white, composited on white directly.
    EXPECT_EQ(colourAt(*merged, 0, 0), 0x858a8fu);
}

} // namespace
