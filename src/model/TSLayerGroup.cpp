/*
 * Maintains a group's ordered children and renders them. Tree edits (collapsing one-child groups,
 * pruning, flattening) rebuild the child list with setChildren. Rendering goes through
 * compositeRows and drawChildRows, which draw a band of rows so a tall document need not be
 * composited at once. Groups that composite apart are rendered to their own bitmap and blended as
 * a unit; others may draw straight into the parent's band.
 */
#include "model/TSLayerGroup.h"

#include "model/BlendedDrawing.h"

#include <algorithm>

void TSLayerGroup::add(LayerPtr layer)
{
    // Only adding takes the lock; the other methods read children_ directly.
    std::lock_guard lock(childrenLock_);
    children_.push_back(std::move(layer));
}

std::shared_ptr<TSLayerGroup> TSLayerGroup::addGroup(const QString& name)
{
    auto group = std::make_shared<TSLayerGroup>(name);
    add(group);
    return group;
}

LayerPtr TSLayerGroup::addLayer(BitmapPtr image, const QString& name, Point position)
{
    auto layer = std::make_shared<TSLayer>(std::move(image));
    layer->setName(name);
    layer->setPosition(position);
    add(layer);
    return layer;
}

int64_t TSLayerGroup::length() const
{
    int64_t total = 0;
    // Four bytes per pixel: a 10 × 20 bitmap counts 800. The group's own stored image counts as
    // well as its descendants'.
    if (const BitmapPtr own = storedImage()) total += own->width() * own->height() * 4;
    for (const LayerPtr& child : children_) {
        if (child->isGroup()) {
            total += static_cast<const TSLayerGroup&>(*child).length();
        } else if (const BitmapPtr bitmap = child->storedImage()) {
            total += bitmap->width() * bitmap->height() * 4;
        }
    }
    return total;
}

void TSLayerGroup::replaceGroupsWithOnlyOneSubLayer()
{
    LayerList result;
    result.reserve(children_.size());
    for (const LayerPtr& child : children_) {
        if (!child->isGroup()) {
            result.push_back(child);
            continue;
        }
        auto& group = static_cast<TSLayerGroup&>(*child);
        // Inner groups are collapsed before the one-child test, so a chain of single-child groups
        // collapses completely.
        group.replaceGroupsWithOnlyOneSubLayer();
        if (group.children_.size() == 1) {
            LayerPtr only = group.children_.front();
            // Opacities multiply: a group at 0.5 holding a child at 0.8 leaves the child at 0.4.
            only->setOpacity(group.opacity() * only->opacity());
            // Alone in an isolated group, the child blends with nothing: it
            // takes the group's own blending instead.
            if (group.isolated() || group.blendMode() != BlendMode::Normal) {
                only->setBlendMode(group.blendMode());
                // A child group is marked isolated so it keeps compositing apart, as the group it
                // replaces did.
                if (only->isGroup()) static_cast<TSLayerGroup&>(*only).setIsolated(true);
            }
            result.push_back(std::move(only));
        } else {
            result.push_back(child);
        }
    }
    setChildren(std::move(result));
}

void TSLayerGroup::pruneEmptyLayers()
{
    LayerList result;
    for (const LayerPtr& child : children_) {
        bool keep;
        if (child->isGroup()) {
            auto& group = static_cast<TSLayerGroup&>(*child);
            group.pruneEmptyLayers();
            // A group stays only if it still has children after pruning; its own stored image is
            // not considered.
            keep = !group.children_.empty();
        } else {
            keep = !child->empty();
        }
        if (keep) result.push_back(child);
    }
    setChildren(std::move(result));
}

void TSLayerGroup::flattenGroupsDeeperThan(int depth)
{
    // depth counts the levels of groups kept: with 1, the direct child groups stay but each one's
    // contents become leaves; with 0, this group's contents do.
    if (depth >= 1) {
        for (const LayerPtr& child : children_)
            if (child->isGroup()) static_cast<TSLayerGroup&>(*child).flattenGroupsDeeperThan(depth - 1);
        return;
    }
    LayerList leaves;
    // The product starts at 1 because this group keeps its own opacity.
    collectLeaves(leaves, 1.0f);
    setChildren(std::move(leaves));
}

namespace {

// One leaf holding the group's composite, in its place.
LayerPtr baked(const TSLayerGroup& group, float opacity)
{
    // group.image() is a fresh composite, so the leaf's pixels are a snapshot.
    auto leaf = std::make_shared<TSLayer>(group.image());
    leaf->setName(group.name());
    leaf->setPosition(group.position());
    leaf->setOpacity(opacity);
    leaf->setBlendMode(group.blendMode());
    return leaf;
}

} // namespace

// Appends the leaves below this group, each with its opacity multiplied by
// the groups on its path, outermost first (opacityAbove already holds the
// product down to and including this group).
void TSLayerGroup::collectLeaves(LayerList& out, float opacityAbove) const
{
    for (const LayerPtr& child : children_) {
        if (child->isGroup()) {
            const auto& group = static_cast<const TSLayerGroup&>(*child);
            // A group that composites apart cannot be spread into leaves without changing how it
            // looks, so it becomes one baked leaf at the accumulated opacity.
            if (group.compositesApart())
                out.push_back(baked(group, opacityAbove * child->opacity()));
            else
                group.collectLeaves(out, opacityAbove * child->opacity());
        } else {
            // The leaf itself is changed, and it is shared with the old tree, even though this
            // method is const.
            child->setOpacity(child->opacity() * opacityAbove);
            out.push_back(child);
        }
    }
}

// Pre-order: each group comes before its contents.
LayerList TSLayerGroup::allLayers() const
{
    LayerList out;
    appendAllLayers(out);
    return out;
}

void TSLayerGroup::appendAllLayers(LayerList& out) const
{
    for (const LayerPtr& child : children_) {
        out.push_back(child);
        if (child->isGroup()) static_cast<const TSLayerGroup&>(*child).appendAllLayers(out);
    }
}

Rect TSLayerGroup::contentRect() const
{
    Rect r;
    // The union of the children's rectangles; the group's own stored image is not included.
    for (const LayerPtr& child : children_) r = r.united(child->contentRect());
    return r;
}

bool TSLayerGroup::hasBlendingDescendant() const
{
    // Looks at every depth: one non-Normal mode anywhere below is enough.
    return std::any_of(children_.begin(), children_.end(), [](const LayerPtr& child) {
        return child->blendMode() != BlendMode::Normal ||
               (child->isGroup() && static_cast<const TSLayerGroup&>(*child).hasBlendingDescendant());
    });
}

bool TSLayerGroup::compositesApart() const
{
    // An isolated group of Normal layers looks the same drawn in place, so isolation matters only
    // when something inside blends.
    return blendMode() != BlendMode::Normal || (isolated_ && hasBlendingDescendant());
}

namespace {

// Rows of a canvas of this height (truncated toward zero, as a bitmap's size is).
int64_t rowsOf(double height)
{
    // A height of 3.7 gives 3 rows; zero or negative heights give 0.
    return height > 0 ? int64_t(height) : 0;
}

} // namespace

BitmapPtr TSLayerGroup::imageWithWhiteBackground(bool white) const
{
    const Rect area = contentRect();
    // The whole content rectangle, every row.
    return compositeRows(area, white, 0, rowsOf(area.height));
}

BitmapPtr TSLayerGroup::rowsWithWhiteBackground(bool white, int64_t firstRow, int64_t rows) const
{
    return compositeRows(contentRect(), white, firstRow, rows);
}

bool TSLayerGroup::drawsInPlace() const
{
    // Blending children need the real backdrop, so such a group is drawn straight into the band;
    // below full opacity it must be composited first so its opacity applies once.
    return !compositesApart() && hasBlendingDescendant() && !(opacity() < 1.0f);
}

BitmapPtr TSLayerGroup::compositeRows(const Rect& area, bool white, int64_t firstRow, int64_t rows) const
{
    const Size size{area.width, double(rows)};
    BitmapPtr canvas = Bitmap::transparent(size);
    const bool blending = hasBlendingDescendant();
    // Without blending, drawing onto white equals drawing over white afterwards. With blending,
    // the modes would mix with the white, so the composite is put over white only at the end.
    if (white && !blending) canvas->eraseRect({0, 0, size.width, size.height});
    drawChildRows(*canvas, area.origin(), firstRow);
    if (!white || !blending) return canvas;
    BitmapPtr onWhite = Bitmap::transparent(size);
    onWhite->eraseRect({0, 0, size.width, size.height});
    onWhite->drawSourceOver(*canvas, {0, 0}, 1.0f);
    return onWhite;
}

void TSLayerGroup::drawChildRows(Bitmap& band, Point origin, int64_t firstRow) const
{
    // Positions are made whole as for the whole canvas, then moved up by the
    // band's first row, so every pixel comes out the same whatever the band.
    const int64_t endRow = firstRow + band.height();
    for (const LayerPtr& child : children_) {
        if (!child->isGroup()) {
            const BitmapPtr pixels = child->image();
            if (!pixels) continue;
            const Point at = child->position();
            // Rounding is done against the whole canvas origin, not the band, so that bands line
            // up.
            const int64_t top = nearestPixel(at.y - origin.y);
            // With rows 100 to 199 in the band, a layer at top 250, or at top 40 with 50 rows, is
            // skipped.
            if (top >= endRow || top + pixels->height() <= firstRow) continue;
            drawBlended(band, *pixels, {double(nearestPixel(at.x - origin.x)), double(top - firstRow)},
                        child->opacity(), child->blendMode());
            continue;
        }
        const auto& group = static_cast<const TSLayerGroup&>(*child);
        if (group.drawsInPlace()) {
            group.drawChildRows(band, origin, firstRow);
            continue;
        }
        // The group's own composite, only the rows that fall in the band.
        const Rect area = group.contentRect();
        const int64_t top = nearestPixel(area.y - origin.y);
        // With the group at top 80 and 50 rows tall, and the band at rows 100 to 199, from is 20
        // and to is 50; rows 20 to 49 land at band row 0.
        const int64_t from = std::max<int64_t>(0, firstRow - top);
        const int64_t to = std::min<int64_t>(rowsOf(area.height), endRow - top);
        if (to <= from) continue;
        // Composited on transparent, so the group's own blend mode and opacity apply when it is
        // drawn into the band.
        const BitmapPtr part = group.compositeRows(area, false, from, to - from);
        drawBlended(band, *part, {double(nearestPixel(area.x - origin.x)), double(top + from - firstRow)},
                    group.opacity(), group.blendMode());
    }
}

QString TSLayerGroup::description() const
{
    // Unlike a leaf, a group's label shows no rectangle, only its name and the alpha note.
    return withAlphaNote(name());
}
