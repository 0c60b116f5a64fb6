#include "model/Artboards.h"

#include <gtest/gtest.h>

namespace {

// A board of the given size holding one leaf at (2, 3).
ImagePtr board(int width, int height)
{
    auto image = std::make_shared<TSImage>(Size{double(width), double(height)});
    image->addLayer(Bitmap::transparent({4, 4}), QStringLiteral("leaf"), {2, 3});
    return image;
}

// Each board becomes a top-level group that knows its artboard: its place
// in the document, left to right, `gap` apart; its layers move along.
TEST(Artboards, GroupsKnowTheirArtboards)
{
    const ImagePtr first = board(40, 90);
    const ImagePtr second = board(60, 50);
    const ImagePtr document = Artboards::document({{QStringLiteral("a"), first}, {QStringLiteral("b"), second}}, 10);
    EXPECT_EQ(document->width(), 110);
    EXPECT_EQ(document->height(), 90);
    const LayerList& groups = *document->children();
    ASSERT_EQ(groups.size(), 2u);
    const auto& left = static_cast<const TSLayerGroup&>(*groups[0]);
    const auto& right = static_cast<const TSLayerGroup&>(*groups[1]);
    EXPECT_EQ(left.name(), QStringLiteral("a"));
    EXPECT_EQ(left.artboard(), (Artboard{{0, 0, 40, 90}}));
    EXPECT_EQ(right.artboard(), (Artboard{{50, 0, 60, 50}}));
    EXPECT_EQ(right.children()->at(0)->position(), (Point{52, 3}));
    EXPECT_TRUE(first->children()->empty()) << "the layers moved into the artboard";
}

} // namespace
