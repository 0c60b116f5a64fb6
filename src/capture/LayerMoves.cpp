/*
 * Rearranges a captured page tree to follow the page's paint-order plan, and can collapse an
 * element's group into a single rendered layer. Both functions index the tree's element groups by
 * element handle. moveLayers takes a snapshot of each group's own rendering before it moves
 * anything, then detaches each moved layer and reinserts it just before the anchor element's
 * group, wherever that group lies.
 */
#include "capture/LayerMoves.h"

#include "capture/TSPageLayer.h"

#include <algorithm>
#include <map>

namespace {

// Covers every element group at any depth; if two groups share an element, the first one met is
// kept.
std::map<int, PageLayerPtr> groupsByElement(const TSLayerGroup& page)
{
    std::map<int, PageLayerPtr> out;
    for (const LayerPtr& layer : page.allLayers())
        if (auto group = std::dynamic_pointer_cast<TSPageLayer>(layer)) out.emplace(group->element(), group);
    return out;
}

// The element's own rendering: the first child of its group, unless that is
// the group of a descendant.
LayerPtr ownLayerOf(const TSPageLayer& group)
{
    // A group whose first child is itself a group painted nothing of its own, so it has no own
    // layer.
    const LayerList& children = *group.children();
    if (children.empty() || children.front()->isGroup()) return nullptr;
    return children.front();
}

// The group that holds `layer` at or below `root`, or null.
TSLayerGroup* parentOf(TSLayerGroup& root, const LayerPtr& layer)
{
    // Searches depth-first and stops at the first group that holds the layer directly.
    for (const LayerPtr& child : root.mutableChildren()) {
        if (child == layer) return &root;
        if (!child->isGroup()) continue;
        if (TSLayerGroup* found = parentOf(static_cast<TSLayerGroup&>(*child), layer)) return found;
    }
    return nullptr;
}

} // namespace

void moveLayers(TSLayerGroup& page, const std::vector<LayerMove>& moves)
{
    if (moves.empty()) return;
    const std::map<int, PageLayerPtr> groups = groupsByElement(page);
    // Own layers are recorded before any move, because moving an element's rendering out changes
    // which child comes first in its group.
    std::map<int, LayerPtr> own;
    for (const auto& [element, group] : groups) own.emplace(element, ownLayerOf(*group));
    for (const LayerMove& move : moves) {
        const auto group = groups.find(move.element);
        const auto anchor = groups.find(move.before);
        if (group == groups.end() || anchor == groups.end()) continue;
        // A whole-group move carries the element's descendants with it. Otherwise only the
        // element's own rendering moves, and it may be null.
        const LayerPtr moving = move.wholeGroup ? LayerPtr(group->second) : own[move.element];
        if (!moving || moving == anchor->second) continue;
        // Moving a group before something inside itself would detach a subtree into its own
        // descendant, so such a move is skipped.
        if (moving->isGroup() && parentOf(static_cast<TSLayerGroup&>(*moving), anchor->second)) continue;
        TSLayerGroup* from = parentOf(page, moving);
        TSLayerGroup* to = parentOf(page, anchor->second);
        if (!from || !to) continue;
        LayerList& source = from->mutableChildren();
        // The layer is erased first and the anchor found afterwards, so a move within a single
        // parent still lands just before the anchor.
        source.erase(std::find(source.begin(), source.end(), moving));
        LayerList& target = to->mutableChildren();
        target.insert(std::find(target.begin(), target.end(), anchor->second), moving);
    }
}

// The element's group keeps its name and place in the tree. Only its children are replaced, by one
// layer cut to the visible pixels of the rendering.
void flattenGroup(TSLayerGroup& page, int element, BitmapPtr rendering, Point position)
{
    const std::map<int, PageLayerPtr> groups = groupsByElement(page);
    const auto group = groups.find(element);
    if (group == groups.end()) return;
    auto layer = std::make_shared<TSLayer>(std::move(rendering));
    layer->setName(group->second->name());
    layer->setPosition(position);
    layer->autocrop();
    group->second->setChildren({layer});
}
