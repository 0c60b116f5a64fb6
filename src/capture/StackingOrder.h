#pragma once

#include "model/TSLayerGroup.h"

// Puts a freshly built tree of element layers (the page's one child is the
// root element's layer) into the order the page paints.
//
// Layers painted above the in-flow content of their stacking context
// (z-indexed, positioned, or forming a stacking context themselves) move to
// the end of the nearest enclosing stacking context's group, in document
// order; the root element's layer is the context of last resort. Moves are
// decided on the tree as built and carried out afterwards.
void bubbleUpLayersIntoStackingContexts(TSLayerGroup& page);

// Sorts every group's children by z-index, stably: negative z-index first,
// then 0 and "auto" in their current order, then positive ones.
void sortByZIndex(TSLayerGroup& page);
