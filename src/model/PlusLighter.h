#pragma once

#include "model/TSLayerGroup.h"

// Documents know linear dodge, not plus-lighter. The two agree wherever the
// source or the backdrop is opaque (and nothing clamps under a translucent
// source), so every PlusLighter layer becomes LinearDodge, except inside a
// group that composites apart where that visibly changes the group's
// composite (more than a twentieth of its painted pixels) (translucent layers added over each other, as over a clear
// isolated backdrop): such a group is baked into one layer of its exact
// composite, with the group's own opacity and blend mode. A layer at the top
// of the tree whose addition visibly differs (translucent colour that clamps
// over the page) is baked over its backdrop instead: its pixels become what
// the page shows where it paints, Normal. Deeper in pass-through groups
// PlusLighter always becomes LinearDodge.
//
// Returns the number of groups baked.
int resolvePlusLighter(TSLayerGroup& root);
