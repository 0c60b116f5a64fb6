#pragma once

#include "model/Artboard.h"
#include "model/TSLayer.h"

#include <mutex>
#include <optional>

// A layer that owns an ordered list of child layers, back to front. It stores
// no bitmap of its own: its image is the composite of its children and its
// position and content rectangle follow from theirs.
class TSLayerGroup : public TSLayer {
public:
    TSLayerGroup() = default;
    explicit TSLayerGroup(const QString& name) { setName(name); }

    bool isGroup() const override { return true; }
    const LayerList* children() const override { return &children_; }
    LayerList& mutableChildren() { return children_; }
    void setChildren(LayerList children) { children_ = std::move(children); }

    // Appends a child on top, under the group's children lock.
    void add(LayerPtr layer);
    std::shared_ptr<TSLayerGroup> addGroup(const QString& name);
    LayerPtr addLayer(BitmapPtr image, const QString& name, Point position);

    // The group composites its children on their own, as a stacking context
    // does in CSS; otherwise (pass-through) they blend with what lies below
    // the group. Only matters when a descendant blends.
    bool isolated() const { return isolated_; }
    void setIsolated(bool isolated) { isolated_ = isolated; }
    // The group is shown as an artboard, a frame of its own in the document.
    const std::optional<Artboard>& artboard() const { return artboard_; }
    void setArtboard(std::optional<Artboard> artboard) { artboard_ = artboard; }
    // A layer below this group blends other than Normal.
    bool hasBlendingDescendant() const;
    // The group must be composited apart from what lies below it to look
    // right: it blends itself, or it is isolated and a descendant blends.
    bool compositesApart() const;

    // Bytes of pixel memory held by the stored bitmaps of the subtree.
    int64_t length() const;

    // Replaces every group that ends up with one child by that child, the
    // child's opacity multiplied by the group's (bottom-up). The receiver stays.
    void replaceGroupsWithOnlyOneSubLayer();
    // Removes empty leaves and the groups left without children.
    void pruneEmptyLayers();
    // Keeps groups at most `depth` levels below the receiver; deeper content
    // becomes leaves of the group at that level, opacities multiplied down.
    // A deeper group that composites apart becomes one leaf of its composite
    // (baked), with its opacity and blend mode.
    void flattenGroupsDeeperThan(int depth);
    // Every descendant in pre-order (a group before its children).
    LayerList allLayers() const;

    // Union of the children's content rectangles.
    Rect contentRect() const override;
    Point position() const override { return contentRect().origin(); }
    // Composite of the children over the content rectangle, on white or
    // clear. Blending children blend with what lies below them in the
    // group, never with the white, which is laid under the finished result.
    BitmapPtr imageWithWhiteBackground(bool white) const;
    BitmapPtr image() const override { return imageWithWhiteBackground(false); }
    // Rows [firstRow, firstRow + rows) of imageWithWhiteBackground(white),
    // the same pixels, made without the rest of the composite: a tall
    // document can be composited a band at a time.
    BitmapPtr rowsWithWhiteBackground(bool white, int64_t firstRow, int64_t rows) const;
    QString description() const override;

private:
    // Rows [firstRow, firstRow + rows) of the composite over `area` (the
    // group's content rectangle), on white or clear.
    BitmapPtr compositeRows(const Rect& area, bool white, int64_t firstRow, int64_t rows) const;
    // Draws the children onto a band that holds the rows from firstRow of a
    // canvas whose top-left is `origin`; only what falls in the band is
    // drawn. The children of pass-through groups are drawn in their place.
    void drawChildRows(Bitmap& band, Point origin, int64_t firstRow) const;
    // A pass-through group whose children are drawn in its parent's place.
    bool drawsInPlace() const;
    void collectLeaves(LayerList& out, float opacityAbove) const;
    void appendAllLayers(LayerList& out) const;

    LayerList children_;
    std::recursive_mutex childrenLock_;
    bool isolated_ = false;
    std::optional<Artboard> artboard_;
};

using GroupPtr = std::shared_ptr<TSLayerGroup>;
