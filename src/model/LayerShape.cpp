#include "model/LayerShape.h"

#include <algorithm>

namespace {

// How far along the tangent a cubic curve's control point lies for a quarter
// ellipse, as a share of the radius.
constexpr double kQuarterEllipse = 0.5522847498307936;

} // namespace

std::vector<PathKnot> LayerShape::outline() const
{
    const double left = box.x, top = box.y, right = box.right(), bottom = box.bottom();
    // Each corner: its point, and the directions from it along the side it is
    // reached by and along the side it is left by.
    struct Corner {
        Point at;
        Point in;  // unit step from the corner back along the side arriving
        Point out; // unit step from the corner along the side leaving
        CornerRadius r;
    };
    const Corner corners[] = {
        {{right, top}, {-1, 0}, {0, 1}, radii[1]},
        {{right, bottom}, {0, -1}, {-1, 0}, radii[2]},
        {{left, bottom}, {1, 0}, {0, -1}, radii[3]},
        {{left, top}, {0, 1}, {1, 0}, radii[0]},
    };
    std::vector<PathKnot> knots;
    for (const Corner& c : corners) {
        // The radius along a step: horizontal steps use x, vertical ones y.
        const auto along = [&](Point step, double share) {
            const double length = (step.x != 0 ? c.r.x : c.r.y) * share;
            return Point{c.at.x + step.x * length, c.at.y + step.y * length};
        };
        if (c.r.x <= 0 || c.r.y <= 0) {
            knots.push_back({c.at, c.at, c.at});
            continue;
        }
        const Point start = along(c.in, 1);
        const Point end = along(c.out, 1);
        knots.push_back({start, start, along(c.in, 1 - kQuarterEllipse)});
        knots.push_back({along(c.out, 1 - kQuarterEllipse), end, end});
    }
    // Begin at the top left corner (its end on the top side when rounded).
    std::rotate(knots.begin(), knots.end() - 1, knots.end());
    return knots;
}

LayerShape LayerShape::inset(double width) const
{
    LayerShape inner = *this;
    inner.box = {box.x + width, box.y + width, std::max(0.0, box.width - 2 * width), std::max(0.0, box.height - 2 * width)};
    for (CornerRadius& r : inner.radii) r = {std::max(0.0, r.x - width), std::max(0.0, r.y - width)};
    inner.borderWidth = 0;
    return inner;
}
