#pragma once

#include "model/TSLayerGroup.h"

#include <cstdint>

// The records a document file needs for the tree below `root`: one per
// layer, two per group (the group and the end of its contents).
int64_t layerRecords(const TSLayerGroup& root);

// What fitting a tree into a number of records did to it.
struct LayerFit {
    int64_t recordsBefore = 0;
    int depth = -1;       // groups kept this many levels deep, or -1 if untouched
    int mergedLayers = 0; // layers fewer after drawing neighbours together
};

// Makes the tree below `root` fit into `most` records, keeping what it
// looks like: groups are flattened from the deepest level up (their layers
// kept, opacities multiplied down) until it fits, at most to `maxDepth`
// levels to begin with; if the layers alone are still too many, runs of
// neighbouring Normal layers are drawn into one layer each.
LayerFit fitLayerRecords(TSLayerGroup& root, int64_t most, int maxDepth);
