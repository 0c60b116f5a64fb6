#pragma once

#include "capture/PaintOrderPlan.h"
#include "model/Bitmap.h"
#include "model/TSLayerGroup.h"

// Carries out a paint-order plan on a captured tree of element groups, each
// with its own rendering as its first child. Moves whose layers are missing
// (elements that painted nothing) are passed over.
void moveLayers(TSLayerGroup& page, const std::vector<LayerMove>& moves);

// Replaces everything in the element's group by one layer, cut to its
// visible pixels: the rendering of the element and its inside, whose
// top-left lies at `position`.
void flattenGroup(TSLayerGroup& page, int element, BitmapPtr rendering, Point position);
