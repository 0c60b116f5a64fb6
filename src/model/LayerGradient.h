#pragma once

#include "model/LayerText.h"

#include <vector>

// One colour of a gradient at its share (0 to 1) of the gradient's length.
struct GradientStop {
    TextColor color;
    double position = 0;
    friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

// A gradient that fills a shape's box, independent of any file format, as
// the page paints it: centred on the box, a linear one runs along `angle`
// (degrees counter-clockwise from the right, y pointing up) over `length`
// pixels; a radial one is a circle of radius `length`. Its stops are
// opaque, in order and between 0 and 1; beyond the ends the end colours
// continue.
struct LayerGradient {
    enum class Kind { Linear, Radial };
    Kind kind = Kind::Linear;
    double angle = 0;
    double length = 0;
    std::vector<GradientStop> stops;

    friend bool operator==(const LayerGradient&, const LayerGradient&) = default;
};
