/*
 * Tests the layer tree: TSLayer leaves hold a bitmap at a position with an opacity, TSLayerGroup
 * nodes hold ordered children, and TSImage is a document-sized root group. Small helpers build
 * leaves and groups, then each test checks one rule. The rules cover geometry and autocrop,
 * collapsing single-child groups, pruning, flattening below a depth, fitting into a record budget,
 * descriptions, compositing and byte counts. Rewrites are judged by the names, opacities or pixels
 * left afterwards. Two tests add or crop layers on several threads and check that nothing is lost
 * and that a concurrent reader stays within bounds.
 */
#include "model/LayerBudget.h"
#include "model/TSImage.h"
#include "model/TSLayerGroup.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Fills a w × h bitmap with one RGBA pixel, opaque red by default.
BitmapPtr solid(int w, int h, std::array<uint8_t, 4> p = {255, 0, 0, 255})
{
    BitmapPtr b = Bitmap::transparent({double(w), double(h)});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) std::copy(p.begin(), p.end(), b->row(y) + 4 * x);
    return b;
}

// Default arguments are evaluated on each call, so leaves never share the default bitmap.
LayerPtr leaf(const QString& name, BitmapPtr image = solid(2, 2), Point at = {}, float opacity = 1.0f)
{
    auto l = std::make_shared<TSLayer>(std::move(image));
    l->setName(name);
    l->setPosition(at);
    l->setOpacity(opacity);
    return l;
}

GroupPtr group(const QString& name, LayerList children, float opacity = 1.0f)
{
    auto g = std::make_shared<TSLayerGroup>(name);
    g->setChildren(std::move(children));
    g->setOpacity(opacity);
    return g;
}

QStringList names(const LayerList& layers)
{
    QStringList out;
    for (const LayerPtr& l : layers) out << l->name();
    return out;
}

std::array<uint8_t, 4> pixel(const Bitmap& b, int x, int y)
{
    const uint8_t* p = b.row(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

// An empty group has a zero rect at the origin and an image object whose pixel data is null, while
// the image pointer itself is not null.
TEST(LayerTree, EmptyGroupHasNoArea)
{
    TSLayerGroup g;
    EXPECT_EQ(g.contentRect(), Rect{});
    EXPECT_EQ(g.position(), Point{});
    EXPECT_EQ(g.image()->bitmapData(), nullptr);
    EXPECT_TRUE(g.allLayers().empty());
}

// A null image and a 0.5 × 0.5 bitmap count as empty, while 0 × 5 does not.
TEST(LayerTree, Emptiness)
{
    const struct {
        const char* name;
        BitmapPtr image;
        bool empty;
    } cases[] = {
        {"noImage", nullptr, true},
        {"halfByHalf", Bitmap::transparent({0.5, 0.5}), true},
        {"zeroByFive", Bitmap::transparent({0, 5}), false},
        {"oneByOne", Bitmap::transparent({1, 1}), false},
    };
    for (const auto& c : cases) EXPECT_EQ(TSLayer(c.image).empty(), c.empty) << c.name;
}

// A fully transparent bitmap is dropped but the position stays; a second autocrop on the imageless
// layer does nothing.
TEST(LayerTree, AutocropOfTransparentBitmapDropsTheImageAndKeepsThePosition)
{
    TSLayer l(Bitmap::transparent({8, 8}));
    l.setPosition({5, 6});
    l.autocrop();
    EXPECT_EQ(l.image(), nullptr);
    EXPECT_EQ(l.position(), (Point{5, 6}));
    l.autocrop(); // without an image it stays without one
    EXPECT_EQ(l.image(), nullptr);
}

TEST(LayerTree, AutocropShrinksToVisiblePixelsAndMovesThePosition)
{
    BitmapPtr b = Bitmap::transparent({8, 8});
    // Sets only the alpha byte of pixel (3, 2), giving one barely visible pixel.
    b->row(2)[4 * 3 + 3] = 7;
    TSLayer l(b);
    l.setPosition({10, 20});
    l.autocrop();
    ASSERT_NE(l.image(), nullptr);
    EXPECT_EQ(l.image()->size(), (Size{1, 1}));
    // The offset of that pixel is added: (10 + 3, 20 + 2).
    EXPECT_EQ(l.position(), (Point{13, 22}));
    EXPECT_EQ(l.contentRect(), (Rect{13, 22, 1, 1}));
}

// Both groups vanish and their opacities multiply into the leaf: 0.5 · 0.5 · 1 = 0.25.
TEST(LayerTree, SingleChildGroupsCollapseWithMultipliedOpacity)
{
    auto root = std::make_shared<TSImage>(Size{10, 10});
    root->add(group("outer", {group("inner", {leaf("leaf")}, 0.5f)}, 0.5f));
    root->replaceGroupsWithOnlyOneSubLayer();
    ASSERT_EQ(root->children()->size(), 1u);
    const LayerPtr& only = root->children()->front();
    EXPECT_FALSE(only->isGroup());
    EXPECT_EQ(only->name(), "leaf");
    EXPECT_FLOAT_EQ(only->opacity(), 0.25f);
}

// The receiver itself is not replaced, and a lone leaf keeps its opacity. Groups with two children
// or none stay as they are, with unchanged opacity.
TEST(LayerTree, CollapseKeepsTheReceiverAndGroupsWithSeveralChildren)
{
    auto root = std::make_shared<TSImage>(Size{10, 10});
    LayerPtr single = leaf("single", solid(1, 1), {}, 0.5f);
    root->add(single);
    root->replaceGroupsWithOnlyOneSubLayer();
    ASSERT_EQ(root->children()->size(), 1u);
    EXPECT_EQ(root->children()->front(), single);
    EXPECT_FLOAT_EQ(single->opacity(), 0.5f);

    auto two = group("two", {leaf("a"), leaf("b")}, 0.5f);
    TSLayerGroup holder;
    holder.setChildren({two, group("none", {})});
    holder.replaceGroupsWithOnlyOneSubLayer();
    EXPECT_EQ(names(*holder.children()), (QStringList{"two", "none"}));
    EXPECT_FLOAT_EQ(two->opacity(), 0.5f);
}

// "allEmpty" goes because everything under it is empty, "mixed" keeps only "kept", and the
// imageless top-level leaf goes.
TEST(LayerTree, PruningRemovesEmptyLeavesAndGroupsLeftEmpty)
{
    TSLayerGroup root;
    root.setChildren({
        group("allEmpty", {group("deeper", {leaf("nothing", nullptr)}), leaf("zero", Bitmap::transparent({0.5, 0.5}))}),
        group("mixed", {leaf("gone", nullptr), leaf("kept")}),
        leaf("top"),
        leaf("alsoGone", nullptr),
    });
    root.pruneEmptyLayers();
    EXPECT_EQ(names(root.allLayers()), (QStringList{"mixed", "kept", "top"}));
}

// root -> a(0.5) -> [l1, b(0.5) -> [l2]], l3
GroupPtr flattenFixture()
{
    auto root = std::make_shared<TSImage>(Size{4, 4});
    // The root's own 0.1 opacity is not folded into the leaves when groups are flattened.
    root->setOpacity(0.1f);
    root->setChildren({group("a", {leaf("l1"), group("b", {leaf("l2", solid(2, 2), {}, 0.5f)}, 0.5f)}, 0.5f), leaf("l3")});
    return root;
}

// Depth 0 or less removes all groups and multiplies their opacities into the leaves: l2 gets 0.5 ·
// 0.5 · 0.5 = 0.125. Depth 1 keeps "a" and removes only "b", so l2 gets 0.25; depth 2 changes
// nothing.
TEST(LayerTree, FlatteningLimitsGroupDepth)
{
    const struct {
        int depth;
        QStringList allLayers;
        std::vector<float> leafOpacities;
    } cases[] = {
        {0, {"l1", "l2", "l3"}, {0.5f, 0.125f, 1.0f}},
        {-3, {"l1", "l2", "l3"}, {0.5f, 0.125f, 1.0f}},
        {1, {"a", "l1", "l2", "l3"}, {1.0f, 0.25f, 1.0f}},
        {2, {"a", "l1", "b", "l2", "l3"}, {1.0f, 0.5f, 1.0f}},
    };
    for (const auto& c : cases) {
        GroupPtr root = flattenFixture();
        root->flattenGroupsDeeperThan(c.depth);
        const LayerList all = root->allLayers();
        EXPECT_EQ(names(all), c.allLayers) << "depth " << c.depth;
        std::vector<float> opacities;
        for (const LayerPtr& l : all)
            if (!l->isGroup()) opacities.push_back(l->opacity());
        EXPECT_EQ(opacities, c.leafOpacities) << "depth " << c.depth;
        EXPECT_FLOAT_EQ(root->opacity(), 0.1f);
    }
}

// A tree too big for the file keeps its look: groups are flattened from
// the deepest level up, then neighbouring layers are drawn together.
TEST(LayerTree, FittingIntoFewerRecordsKeepsTheComposite)
{
    // Eight columns, each a group of a full-height back leaf and a half-opaque dot on the lower
    // row, all under one group "all".
    const auto tree = [] {
        auto root = std::make_shared<TSImage>(Size{8, 2});
        LayerList columns;
        for (int x = 0; x < 8; ++x) {
            // 30 · x stays within a byte: at most 210.
            const uint8_t shade = uint8_t(30 * x);
            columns.push_back(group(QStringLiteral("g%1").arg(x),
                                    {leaf(QStringLiteral("back%1").arg(x), solid(1, 2, {shade, 0, 0, 255}), {double(x), 0}),
                                     leaf(QStringLiteral("dot%1").arg(x), solid(1, 1, {0, shade, 0, 255}), {double(x), 1}, 0.5f)}));
        }
        root->setChildren({group("all", columns)});
        return root;
    };
    // depth is the flatten depth fitLayerRecords reports, -1 when the tree already fits; merged
    // says whether neighbouring layers had to be drawn together. Flattening at depth 0 reaches 16
    // records, so only 6 and 1 need merging.
    const struct {
        int64_t most;
        int depth;
        bool merged;
    } cases[] = {{34, -1, false}, {20, 1, false}, {16, 0, false}, {6, 0, true}, {1, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.most);
        GroupPtr root = tree();
        const BitmapPtr before = root->image();
        ASSERT_EQ(layerRecords(*root), 34);
        const LayerFit fit = fitLayerRecords(*root, c.most, 5);
        EXPECT_EQ(fit.recordsBefore, 34);
        EXPECT_LE(layerRecords(*root), c.most);
        EXPECT_EQ(fit.depth, c.depth);
        EXPECT_EQ(fit.mergedLayers > 0, c.merged);
        const BitmapPtr after = root->image();
        ASSERT_EQ(after->width(), before->width());
        ASSERT_EQ(after->height(), before->height());
        // Each byte of the composite may move by at most 1 after flattening or merging.
        for (int64_t y = 0; y < after->height(); ++y)
            for (int64_t x = 0; x < 4 * after->width(); ++x)
                EXPECT_NEAR(after->row(y)[x], before->row(y)[x], 1) << "at " << x / 4 << ", " << y;
    }
}

// A group comes before its children, and an empty group is still listed.
TEST(LayerTree, AllLayersIsPreOrder)
{
    TSLayerGroup root;
    root.setChildren({group("g", {leaf("a"), group("empty", {}), leaf("b")}), leaf("c")});
    EXPECT_EQ(names(root.allLayers()), (QStringList{"g", "a", "empty", "b", "c"}));
}

// 100.9 × 50.2 gives 100 × 50: the size is truncated, not rounded.
TEST(LayerTree, ImageSizeIsTruncatedAndNamed)
{
    TSImage image({100.9, 50.2});
    EXPECT_EQ(image.width(), 100);
    EXPECT_EQ(image.height(), 50);
    EXPECT_EQ(image.name(), "Image");
    EXPECT_EQ(image.contentRect(), (Rect{0, 0, 100, 50}));
    EXPECT_EQ(image.position(), Point{});
}

TEST(LayerTree, Descriptions)
{
    const struct {
        const char* name;
        LayerPtr layer;
        QString expected;
    } cases[] = {
        {"leafWithImage", leaf("Logo", solid(64, 64), {10, 20}, 0.5f), "Logo {{10, 20}, {64, 64}} (alpha:50%)"},
        {"leafOpaque", leaf("Logo", solid(3, 2), {4, 7}), "Logo {{4, 7}, {3, 2}}"},
        {"leafWithoutImage", leaf("bare", nullptr), "bare"},
        {"groupOpaque", group("nav", {leaf("x")}), "nav"},
        {"groupThird", group("nav", {leaf("x")}, 0.333f), "nav (alpha:33%)"},
        {"groupHalfRoundsAway", group("g", {}, 0.125f), "g (alpha:13%)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.layer->description(), c.expected) << c.name;
}

// One "- name" line per node, one tab per level below the receiver, and no trailing newline.
TEST(LayerTree, LayerStringIndentsWithTabs)
{
    TSLayerGroup root;
    root.setName("root");
    root.setChildren({group("g", {leaf("a", nullptr)}), leaf("b", nullptr)});
    EXPECT_EQ(root.layerString(), "- root\n\t- g\n\t\t- a\n\t- b");
}

// a spans (5, 5)–(7, 7) and b spans (1, 9)–(4, 10), so the union is x 1–7, y 5–10: Rect{1, 5, 6,
// 5}. The imageless leaf at (100, 100) and the empty group add nothing.
TEST(LayerTree, GroupContentRectIsTheUnionOfItsChildren)
{
    TSLayerGroup g;
    g.setChildren({leaf("a", solid(2, 2), {5, 5}), leaf("none", nullptr, {100, 100}), group("empty", {}),
        leaf("b", solid(3, 1), {1, 9})});
    EXPECT_EQ(g.contentRect(), (Rect{1, 5, 6, 5}));
    EXPECT_EQ(g.position(), (Point{1, 5}));
}

// The group image covers only the union of its children: 2 × 1 from (10, 10). Red at half opacity
// over blue gives 255 · 127 / 255 = 127 red and 255 · 128 / 255 = 128 blue.
TEST(LayerTree, CompositingDrawsChildrenBackToFrontWithTheirOpacity)
{
    TSLayerGroup g;
    g.setChildren({leaf("back", solid(2, 1, {0, 0, 255, 255}), {10, 10}),
        leaf("front", solid(1, 1, {255, 0, 0, 255}), {11, 10}, 0.5f)});
    BitmapPtr img = g.image();
    ASSERT_EQ(img->size(), (Size{2, 1}));
    EXPECT_EQ(pixel(*img, 0, 0), (std::array<uint8_t, 4>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(*img, 1, 0), (std::array<uint8_t, 4>{127, 0, 128, 255}));
}

// A group's own image ignores its opacity and starts at its content rect, so the black leaf at (1,
// 1) is pixel (0, 0). The document applies the 0.5 over white: 255 · 128 / 255 = 128 grey.
TEST(LayerTree, GroupOpacityIsAppliedByTheParentOnly)
{
    auto inner = group("inner", {leaf("l", solid(1, 1, {0, 0, 0, 255}), {1, 1})}, 0.5f);
    EXPECT_EQ(pixel(*inner->image(), 0, 0), (std::array<uint8_t, 4>{0, 0, 0, 255}));

    TSImage doc({3, 3});
    doc.setChildren({inner});
    BitmapPtr img = doc.compositedImage();
    ASSERT_EQ(img->size(), (Size{3, 3}));
    EXPECT_EQ(pixel(*img, 0, 0), (std::array<uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(pixel(*img, 1, 1), (std::array<uint8_t, 4>{128, 128, 128, 255}));
}

// With no layers the composite is opaque white at the document size.
TEST(LayerTree, EmptyDocumentCompositesToWhite)
{
    TSImage doc({2, 2});
    BitmapPtr img = doc.image();
    ASSERT_EQ(img->size(), (Size{2, 2}));
    EXPECT_EQ(pixel(*img, 1, 1), (std::array<uint8_t, 4>{255, 255, 255, 255}));
}

// Only stored leaf bitmaps count, at 4 bytes a pixel: 10 · 10 · 4 = 400 and 3 · 2 · 4 = 24.
TEST(LayerTree, LengthCountsStoredBitmapsOfTheSubtree)
{
    TSLayerGroup root;
    root.setChildren({group("g", {leaf("a", solid(10, 10)), leaf("none", nullptr)}), leaf("b", solid(3, 2))});
    EXPECT_EQ(root.length(), 400 + 24);
}

// Four threads each add 250 layers; all 1000 must be kept.
TEST(LayerTree, AddFromManyThreadsKeepsEveryLayer)
{
    TSLayerGroup g;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 250; ++i) g.addLayer(nullptr, QStringLiteral("x"), {});
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(g.children()->size(), 1000u);
}

// Crops replace leaf bitmaps on worker threads while another thread measures
// the tree: the reader must always see a whole bitmap (old or new), never
// freed memory, and the totals must settle on the cropped size.
TEST(LayerTree, AutocropOnWorkersWhileAnotherThreadReadsLength)
{
    // Leaf i is a 64 × 64 bitmap with one opaque pixel at (i, i), so its crop is 1 × 1 at position
    // (i, i) and 4 bytes long.
    constexpr int kLeaves = 64;
    TSImage root({64, 64});
    std::vector<LayerPtr> leaves;
    for (int i = 0; i < kLeaves; ++i) {
        BitmapPtr b = Bitmap::transparent({64, 64});
        b->row(i)[4 * i + 3] = 255;
        leaves.push_back(root.addLayer(b, QString::number(i), {0, 0}));
    }
    std::atomic<bool> done{false};
    std::atomic<int64_t> samples{0};
    std::thread reader([&] {
        // The lower bound is every leaf cropped, the upper every leaf still full.
        do {
            const int64_t len = root.length();
            EXPECT_GE(len, int64_t(kLeaves) * 4);
            EXPECT_LE(len, int64_t(kLeaves) * 64 * 64 * 4);
            for (const LayerPtr& l : leaves) (void)l->position();
            ++samples;
        } while (!done.load());
    });
    std::vector<std::thread> workers;
    // Workers wait for the first sample so the crops overlap with reading; worker 0 takes even
    // leaves, worker 1 odd ones.
    for (int w = 0; w < 2; ++w)
        workers.emplace_back([&, w] {
            while (samples.load() == 0) std::this_thread::yield();
            for (int i = w; i < kLeaves; i += 2) leaves[i]->autocrop();
        });
    for (auto& t : workers) t.join();
    done = true;
    reader.join();
    EXPECT_GT(samples.load(), 0);
    EXPECT_EQ(root.length(), int64_t(kLeaves) * 4);
    for (int i = 0; i < kLeaves; ++i) EXPECT_EQ(leaves[i]->position(), (Point{double(i), double(i)}));
}

} // namespace
