#include "capture/LayerMoves.h"
#include "capture/TSPageLayer.h"
#include "model/TSImage.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace {

// An element: its handle, whether it painted a layer of its own (named
// after it, with a "'"), and its children.
struct El {
    int index;
    bool paints = true;
    std::vector<El> children = {};
};

PageLayerPtr build(const El& e)
{
    ElementFacts f;
    f.index = e.index;
    f.name = QString::number(e.index);
    f.tagName = QStringLiteral("DIV");
    auto group = std::make_shared<TSPageLayer>(f);
    if (e.paints) {
        auto own = std::make_shared<TSLayer>(Bitmap::transparent({1, 1}));
        own->setName(f.name + "'");
        group->add(own);
    }
    for (const El& child : e.children) group->add(build(child));
    return group;
}

QString print(const LayerPtr& l)
{
    if (!l->children()) return l->name();
    QStringList kids;
    for (const LayerPtr& c : *l->children()) kids << print(c);
    return l->name() + "[" + kids.join(' ') + "]";
}

std::string moved(const El& root, const std::vector<LayerMove>& moves)
{
    TSImage page({10, 10});
    page.add(build(root));
    moveLayers(page, moves);
    return print(page.children()->front()).toStdString();
}

TEST(LayerMoves, OwnLayerGoesUnderAnEarlierGroup)
{
    // Text of 1 over the background of the later block 3.
    const El body{0, true, {{1, false, {{2}}}, {3, true, {{4}}}}};
    EXPECT_EQ(moved(body, {{3, false, 1}}), "0[0' 3' 1[2[2']] 3[4[4']]]");
}

TEST(LayerMoves, WholeGroupMovesWithItsInside)
{
    // A float (3) with text (4) goes under the earlier text 2.
    const El body{0, true, {{1, false, {{2}}}, {3, true, {{4}}}}};
    EXPECT_EQ(moved(body, {{3, true, 2}}), "0[0' 1[3[3' 4[4']] 2[2']]]");
}

TEST(LayerMoves, MovesIntoTheGroupOfTheAnchorsParent)
{
    // The background of 5 goes under 3, inside 2's group, after 2's own layer.
    const El body{0, true, {{1, true, {{2, true, {{3}}}}}, {5}}};
    EXPECT_EQ(moved(body, {{5, false, 3}}), "0[0' 1[1' 2[2' 5' 3[3']]] 5[]]");
}

TEST(LayerMoves, MissingLayersArePassedOver)
{
    const El body{0, true, {{1}, {2, false}}};
    EXPECT_EQ(moved(body, {{2, false, 1}, {7, true, 1}, {1, true, 9}}), "0[0' 1[1'] 2[]]");
}

TEST(LayerMoves, FlattenedGroupHoldsOneLayer)
{
    TSImage page({10, 10});
    page.add(build(El{0, true, {{1, true, {{2}, {3}}}}}));
    BitmapPtr rendering = Bitmap::transparent({10, 10});
    flattenGroup(page, 1, rendering, {0, 0});
    EXPECT_EQ(print(page.children()->front()).toStdString(), "0[0' 1[1]]");
}

} // namespace
