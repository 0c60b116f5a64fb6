#pragma once

#include "model/TSLayerGroup.h"

#include <algorithm>
#include <functional>

// Generic walks over a layer tree.

// Every path from the root down to each node, in pre-order: the root alone
// first, then for each child the paths of its subtree prefixed by the root.
inline std::vector<LayerList> allPaths(const LayerPtr& root)
{
    std::vector<LayerList> paths;
    std::function<void(const LayerPtr&, LayerList&)> walk = [&](const LayerPtr& node, LayerList& path) {
        path.push_back(node);
        paths.push_back(path);
        if (const LayerList* kids = node->children())
            for (const LayerPtr& child : *kids) walk(child, path);
        path.pop_back();
    };
    LayerList path;
    walk(root, path);
    return paths;
}

// Sorts the children of the group and of every group below it, stably, with
// a less-than comparison.
inline void sortChildrenRecursively(TSLayerGroup& group, const std::function<bool(const LayerPtr&, const LayerPtr&)>& less)
{
    std::stable_sort(group.mutableChildren().begin(), group.mutableChildren().end(), less);
    for (const LayerPtr& child : group.mutableChildren())
        if (child->isGroup()) sortChildrenRecursively(static_cast<TSLayerGroup&>(*child), less);
}
