/*
 * Removes PlusLighter from a tree by demoting it to LinearDodge, and bakes the places where that
 * would visibly change the picture. resolveChildren works from the innermost groups outward. For
 * each group that composites apart, it renders the group before and after demotion and replaces
 * the group with a leaf of its exact composite when they differ enough. bakeOverBackdrop does the
 * same for top-level layers, comparing the root composited up to that layer. Demotion mutates the
 * tree in place, so whatever is not baked ends up as LinearDodge.
 */
#include "model/PlusLighter.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Pixels that differ by more than this many levels count as changed. A
// layer or group is baked when more than kChangedPixels and more than one in
// kChangedShare of its painted pixels change: anti-aliased edges alone, where
// a clamped sum under a translucent edge pixel differs, never suffice.
constexpr int kLevels = 2;
constexpr int64_t kChangedPixels = 32;
constexpr int64_t kChangedShare = 20;

// Counts pixels with non-zero alpha, the area a layer or composite actually paints.
int64_t paintedPixels(const Bitmap& image)
{
    int64_t painted = 0;
    for (int64_t y = 0; y < image.height(); ++y) {
        const uint8_t* p = image.row(y);
        for (int64_t x = 0; x < image.width(); ++x) painted += p[4 * x + 3] != 0;
    }
    return painted;
}

// With 1000 painted pixels, more than 32 and more than 50 changed pixels are needed (51 × 20 >
// 1000), so the share test dominates for large paintings.
bool visiblyChanged(int64_t changed, const Bitmap& painting)
{
    return changed > kChangedPixels && changed * kChangedShare > paintedPixels(painting);
}

// Recurses through every nested group, not only direct children.
void demoteBelow(TSLayerGroup& group)
{
    for (const LayerPtr& child : *group.children()) {
        if (child->blendMode() == BlendMode::PlusLighter) child->setBlendMode(BlendMode::LinearDodge);
        if (child->isGroup()) demoteBelow(static_cast<TSLayerGroup&>(*child));
    }
}

bool hasPlusLighterBelow(const TSLayerGroup& group)
{
    for (const LayerPtr& child : *group.children()) {
        if (child->blendMode() == BlendMode::PlusLighter) return true;
        if (child->isGroup() && hasPlusLighterBelow(static_cast<const TSLayerGroup&>(*child))) return true;
    }
    return false;
}

// Only the overlapping top-left area of the two bitmaps is compared; a pixel counts once however
// many of its four channels differ by more than kLevels.
int64_t changedPixels(const Bitmap& a, const Bitmap& b)
{
    int64_t changed = 0;
    const int64_t width = std::min(a.width(), b.width());
    for (int64_t y = 0; y < std::min(a.height(), b.height()); ++y) {
        const uint8_t* p = a.row(y);
        const uint8_t* q = b.row(y);
        for (int64_t i = 0; i < 4 * width; i += 4) {
            for (int64_t c = 0; c < 4; ++c) {
                if (std::abs(int(p[i + c]) - int(q[i + c])) > kLevels) {
                    ++changed;
                    break;
                }
            }
        }
    }
    return changed;
}

// The exact composite already contains the children's opacities, so only the group's own opacity
// and blend mode carry over.
LayerPtr bakedLeaf(const TSLayerGroup& group, BitmapPtr pixels)
{
    auto leaf = std::make_shared<TSLayer>(std::move(pixels));
    leaf->setName(group.name());
    leaf->setPosition(group.position());
    leaf->setOpacity(group.opacity());
    leaf->setBlendMode(group.blendMode());
    return leaf;
}

// Resolves the groups below `parent`, innermost first.
int resolveChildren(TSLayerGroup& parent)
{
    // Children are iterated by reference so a baked leaf can replace its group in place.
    int baked = 0;
    for (LayerPtr& child : parent.mutableChildren()) {
        if (!child->isGroup()) continue;
        auto& group = static_cast<TSLayerGroup&>(*child);
        // Inner groups are resolved first, so an inner group already baked or demoted no longer
        // counts as PlusLighter when this group is tested.
        baked += resolveChildren(group);
        if (!group.compositesApart() || !hasPlusLighterBelow(group)) continue;
        // The exact composite must be taken before demoteBelow, which changes the group's layers
        // in place; when not baked, the group simply stays demoted.
        BitmapPtr exact = group.image();
        demoteBelow(group);
        const BitmapPtr dodged = group.image();
        if (exact && dodged && visiblyChanged(changedPixels(*exact, *dodged), *exact)) {
            child = bakedLeaf(group, std::move(exact));
            ++baked;
        }
    }
    return baked;
}

// The layer's pixels replaced by what the page shows where it paints: the
// backdrop (everything below it in root) with the layer added, Normal.
bool bakeOverBackdrop(TSLayerGroup& root, std::size_t index)
{
    // Compositing only the children up to and including this layer gives the backdrop plus the
    // layer, on a transparent background.
    LayerList& children = root.mutableChildren();
    const LayerPtr layer = children[index];
    const BitmapPtr own = layer->image();
    if (!own) return false;
    const Rect area = root.contentRect();
    const LayerList all = children;
    children.assign(all.begin(), all.begin() + std::ptrdiff_t(index) + 1);
    const BitmapPtr exact = root.imageWithWhiteBackground(false);
    // The blend mode is left at LinearDodge; if the layer is not baked, that is what demotion
    // would give it anyway.
    layer->setBlendMode(BlendMode::LinearDodge);
    const BitmapPtr dodged = root.imageWithWhiteBackground(false);
    // The full child list is restored before any early return below.
    children = all;
    const Point at = layer->position();
    // The layer's own rectangle, measured from the origin of the content rectangle taken before
    // truncation.
    const Rect box{at.x - area.x, at.y - area.y, double(own->width()), double(own->height())};
    const BitmapPtr exactHere = exact->crop(box);
    if (!visiblyChanged(changedPixels(*exactHere, *dodged->crop(box)), *own)) return false;
    // Pixels where the layer paints nothing are cleared, so the baked layer covers only the
    // layer's own shape and not the backdrop around it.
    for (int64_t y = 0; y < own->height(); ++y) {
        const uint8_t* mask = own->row(y);
        uint8_t* p = exactHere->row(y);
        for (int64_t x = 0; x < own->width(); ++x)
            if (mask[4 * x + 3] == 0) std::fill(p + 4 * x, p + 4 * x + 4, uint8_t(0));
    }
    // The new layer keeps TSLayer's defaults, Normal at full opacity, because the composite
    // already contains the backdrop and the layer's opacity.
    auto baked = std::make_shared<TSLayer>(exactHere);
    baked->setName(layer->name());
    baked->setPosition(at);
    children[index] = baked;
    return true;
}

} // namespace

int resolvePlusLighter(TSLayerGroup& root)
{
    // Groups first, then top-level layers; each bake adds one to the count.
    int baked = resolveChildren(root);
    // bakeOverBackdrop replaces an entry rather than inserting one, so the size and the indices
    // stay valid across iterations.
    for (std::size_t i = 0; i < root.children()->size(); ++i)
        if ((*root.children())[i]->blendMode() == BlendMode::PlusLighter && bakeOverBackdrop(root, i)) ++baked;
    // Every PlusLighter left anywhere in the tree becomes LinearDodge.
    demoteBelow(root);
    return baked;
}
