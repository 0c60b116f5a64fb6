#pragma once

#include "model/Geometry.h"

#include <cmath>

// From the page's coordinates (CSS pixels, y = 0 the top of the page) to the
// document's (its pixels, at the capture's scale): the one place where the
// capture's scale is applied.
class PageToDocument {
public:
    explicit PageToDocument(double scale = 1) : scale_(scale) {}

    double scale() const { return scale_; }
    double length(double pageLength) const { return pageLength * scale_; }
    Point point(Point p) const { return {p.x * scale_, p.y * scale_}; }
    Size size(Size s) const { return {s.width * scale_, s.height * scale_}; }
    Rect rect(const Rect& r) const { return {r.x * scale_, r.y * scale_, r.width * scale_, r.height * scale_}; }
    // Where `r` lies in a rendering of `area` (both in page coordinates), in
    // that rendering's pixels.
    Rect within(const Rect& r, const Rect& area) const { return rect({r.x - area.x, r.y - area.y, r.width, r.height}); }
    // How many whole page pixels `documentLength` document pixels hold.
    double pageLength(double documentLength) const { return std::floor(documentLength / scale_); }

private:
    double scale_;
};
