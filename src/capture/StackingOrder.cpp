/*
 * Reorders a page's layer tree into paint order in two passes. The first walks every path from the
 * page down to a layer, records each layer that paints above in-flow content together with its
 * parent group and its enclosing stacking context, and then detaches and appends those layers. The
 * second sorts each group's children by z-index through sortChildrenRecursively.
 */
#include "capture/StackingOrder.h"

#include "capture/TSPageLayer.h"
#include "model/TreeOperations.h"

namespace {

TSPageLayer* asPageLayer(const LayerPtr& layer)
{
    return dynamic_cast<TSPageLayer*>(layer.get());
}

struct Move {
    std::shared_ptr<TSLayerGroup> container;
    LayerPtr layer;
    std::shared_ptr<TSLayerGroup> context;
};

std::shared_ptr<TSLayerGroup> asGroup(const LayerPtr& layer)
{
    // This cast is unchecked, so every path entry above the last one is taken to be a
    // TSLayerGroup.
    return std::static_pointer_cast<TSLayerGroup>(layer);
}

// The nearest stacking context at or above the entry before the last one;
// the root element's layer (entry 1) when none is found below it.
std::shared_ptr<TSLayerGroup> contextFor(const LayerList& path)
{
    // The loop tests entries size-2 down to 1, never the page at entry 0 and never the layer
    // itself. For the path (page, root, a, b) it tests a, then root.
    for (std::size_t i = path.size() - 1; i-- > 1;) {
        const TSPageLayer* candidate = asPageLayer(path[i]);
        if (candidate && candidate->stackingContext()) return asGroup(path[i]);
    }
    return asGroup(path[1]);
}

} // namespace

void bubbleUpLayersIntoStackingContexts(TSLayerGroup& page)
{
    std::vector<Move> moves;
    // The aliasing constructor with an empty owner points at `page` without owning it, so
    // releasing the paths never deletes the page.
    for (const LayerList& path : allPaths(std::shared_ptr<TSLayer>(std::shared_ptr<TSLayer>{}, &page))) {
        // A path of two is (page, root element), and a path of one is the page alone; neither has
        // a context to bubble into.
        if (path.size() < 3) continue;
        const TSPageLayer* layer = asPageLayer(path.back());
        if (!layer || !layer->paintsAboveInFlowContent()) continue;
        moves.push_back({asGroup(path[path.size() - 2]), path.back(), contextFor(path)});
    }
    // Moves are applied in the order the paths produced them, so the moved layers keep that order
    // at the end of their context.
    for (const Move& move : moves) {
        LayerList& from = move.container->mutableChildren();
        from.erase(std::find(from.begin(), from.end(), move.layer));
        move.context->add(move.layer);
    }
}

void sortByZIndex(TSLayerGroup& page)
{
    sortChildrenRecursively(page, [](const LayerPtr& a, const LayerPtr& b) {
        const TSPageLayer* pa = asPageLayer(a);
        const TSPageLayer* pb = asPageLayer(b);
        // Layers that are not TSPageLayers count as z-index 0, so they stay among the "auto" and 0
        // layers.
        return (pa ? pa->zindex() : 0) < (pb ? pb->zindex() : 0);
    });
}
