#pragma once

#include "model/TSLayer.h"

#include <mutex>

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

    // Bytes of pixel memory held by the stored bitmaps of the subtree.
    int64_t length() const;

    // Replaces every group that ends up with one child by that child, the
    // child's opacity multiplied by the group's (bottom-up). The receiver stays.
    void replaceGroupsWithOnlyOneSubLayer();
    // Removes empty leaves and the groups left without children.
    void pruneEmptyLayers();
    // Keeps groups at most `depth` levels below the receiver; deeper content
    // becomes leaves of the group at that level, opacities multiplied down.
    void flattenGroupsDeeperThan(int depth);
    // Every descendant in pre-order (a group before its children).
    LayerList allLayers() const;

    // Union of the children's content rectangles.
    Rect contentRect() const override;
    Point position() const override { return contentRect().origin(); }
    // Composite of the children over the content rectangle, on white or clear.
    BitmapPtr imageWithWhiteBackground(bool white) const;
    BitmapPtr image() const override { return imageWithWhiteBackground(false); }
    QString description() const override;

private:
    void collectLeaves(LayerList& out, float opacityAbove) const;
    void appendAllLayers(LayerList& out) const;

    LayerList children_;
    std::recursive_mutex childrenLock_;
};

using GroupPtr = std::shared_ptr<TSLayerGroup>;
