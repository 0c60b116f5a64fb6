#pragma once

#include "model/Geometry.h"

#include <QString>

#include <array>

// What the page reports about an element whose own painting is a plain box,
// in page pixels: its border box, computed background colour, the one
// border width and colour of all its sides, and the radii of its corners
// (top left, top right, bottom right, bottom left; horizontal, vertical).
struct BoxFacts {
    Rect box;
    QString background;
    double borderWidth = 0;
    QString borderColor;
    std::array<std::array<double, 2>, 4> radii{};
};
