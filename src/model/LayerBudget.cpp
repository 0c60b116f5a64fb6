#include "model/LayerBudget.h"

#include <algorithm>

int64_t layerRecords(const TSLayerGroup& root)
{
    int64_t records = 0;
    for (const LayerPtr& child : *root.children())
        records += child->isGroup() ? 2 + layerRecords(static_cast<const TSLayerGroup&>(*child)) : 1;
    return records;
}

namespace {

// One layer of the run's composite, named after its first layer.
LayerPtr drawnTogether(const LayerList& run)
{
    TSLayerGroup together;
    together.setChildren(run);
    auto layer = std::make_shared<TSLayer>(together.image());
    layer->setPosition(together.position());
    layer->setName(QStringLiteral("%1 and %2 more").arg(run.front()->name()).arg(run.size() - 1));
    return layer;
}

// Draws runs of up to `runLength` neighbouring Normal layers of a flat list
// into one layer each; layers that blend otherwise stay as they are.
void mergeRuns(TSLayerGroup& root, int64_t runLength)
{
    LayerList merged;
    LayerList run;
    const auto endRun = [&] {
        if (run.size() > 1) {
            merged.push_back(drawnTogether(run));
        } else if (!run.empty()) {
            merged.push_back(run.front());
        }
        run.clear();
    };
    for (const LayerPtr& layer : *root.children()) {
        if (layer->isGroup() || layer->blendMode() != BlendMode::Normal) {
            endRun();
            merged.push_back(layer);
            continue;
        }
        run.push_back(layer);
        if (int64_t(run.size()) == runLength) endRun();
    }
    endRun();
    root.setChildren(std::move(merged));
}

} // namespace

LayerFit fitLayerRecords(TSLayerGroup& root, int64_t most, int maxDepth)
{
    LayerFit fit;
    fit.recordsBefore = layerRecords(root);
    if (fit.recordsBefore <= most) return fit;
    for (int depth = std::max(0, maxDepth - 1); depth >= 0; --depth) {
        root.flattenGroupsDeeperThan(depth);
        fit.depth = depth;
        if (layerRecords(root) <= most) return fit;
    }
    // Only layers are left (and layers baked from groups that composite
    // apart): neighbours are drawn together, more of them each round.
    const int64_t layersBefore = int64_t(root.children()->size());
    for (int64_t runLength = 2; layerRecords(root) > most; runLength *= 2) {
        const int64_t layers = int64_t(root.children()->size());
        runLength = std::max(runLength, (layers + most - 1) / most);
        mergeRuns(root, runLength);
        if (int64_t(root.children()->size()) == layers) break; // nothing left to draw together
    }
    fit.mergedLayers = int(layersBefore - int64_t(root.children()->size()));
    return fit;
}
