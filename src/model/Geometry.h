#pragma once

#include <QString>

// Points, sizes and rectangles in 64-bit floats, origin at the top left,
// y growing downwards (document pixels or page points).
struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    Point origin() const { return {x, y}; }
    Size size() const { return {width, height}; }
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    // True when the rectangle covers no area (width or height 0 or less).
    bool isEmpty() const { return width <= 0 || height <= 0; }

    // Smallest rectangle holding both; an empty side yields the other one,
    // two empty sides the zero rectangle.
    Rect united(const Rect& other) const;
    // Overlap of both; the zero rectangle when they do not overlap.
    Rect intersected(const Rect& other) const;
    Rect grownBy(double dx, double dy) const { return {x - dx, y - dy, width + 2 * dx, height + 2 * dy}; }
    Rect scaledBy(double s) const { return {x * s, y * s, width * s, height * s}; }

    // {{x, y}, {width, height}}, as the layer labels print it.
    QString toString() const;

    friend bool operator==(const Rect&, const Rect&) = default;
};
