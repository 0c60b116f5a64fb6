#pragma once

#include <vector>

// One layer that must paint under an earlier part of the tree: the
// element's own layer (a block's background and border), or its whole group
// (a float or inline block, painted whole), goes right under the group of
// the element `before`, in that group's parent.
struct LayerMove {
    int element = -1;
    bool wholeGroup = false;
    int before = -1;
};

// Where the page paints in another order than its layer tree, as the page
// reads it before the capture: layers to move, in the order to move them,
// and elements whose groups become one layer of their rendering (3D
// rendering contexts, and stacking contexts no move can put in order).
struct PaintOrderPlan {
    std::vector<LayerMove> moves;
    std::vector<int> flattened;
};
