#pragma once

#include "model/Geometry.h"
#include "model/LayerGradient.h"
#include "model/LayerText.h"

#include <array>
#include <optional>
#include <vector>

// The radii of one corner's ellipse, horizontal and vertical.
struct CornerRadius {
    double x = 0;
    double y = 0;
    friend bool operator==(const CornerRadius&, const CornerRadius&) = default;
};

// One knot of a closed path of cubic curves: the control point of the curve
// arriving, the point on the path, and the control point of the curve leaving.
struct PathKnot {
    Point preceding;
    Point anchor;
    Point leaving;
    friend bool operator==(const PathKnot&, const PathKnot&) = default;
};

// A box an image editor can keep as a shape, independent of any file format:
// a rectangle in document pixels with a rounded corner each (top left, top
// right, bottom right, bottom left), filled with one colour (alpha 0: no
// fill) or, when it has one, a gradient, and, with a border width above 0,
// a border of one colour that lies inside the rectangle. A writer turns it
// into its format's vector records.
struct LayerShape {
    Rect box;
    std::array<CornerRadius, 4> radii{};
    TextColor fill{0, 0, 0, 0};
    std::optional<LayerGradient> gradient;
    double borderWidth = 0;
    TextColor borderColor{0, 0, 0, 0};

    bool hasBorder() const { return borderWidth > 0; }
    // The outline of the box, clockwise from the top left corner's end on the
    // top side: two knots per rounded corner, one per square corner. Corners
    // are quarter ellipses drawn as one cubic curve each.
    std::vector<PathKnot> outline() const;
    // The inner edge of the border: the box shrunk by the border width, each
    // radius by the width too (not below zero).
    LayerShape inset(double width) const;

    friend bool operator==(const LayerShape&, const LayerShape&) = default;
};
