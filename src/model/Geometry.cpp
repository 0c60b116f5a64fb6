/*
 * Rectangle operations on doubles: union and intersection treat any side of 0 or less as empty,
 * and toString prints each number to 15 significant digits.
 */
#include "model/Geometry.h"

#include <algorithm>

Rect Rect::united(const Rect& other) const
{
    if (isEmpty()) return other.isEmpty() ? Rect{} : other;
    if (other.isEmpty()) return *this;
    const double left = std::min(x, other.x);
    const double top = std::min(y, other.y);
    return {left, top, std::max(right(), other.right()) - left, std::max(bottom(), other.bottom()) - top};
}

Rect Rect::intersected(const Rect& other) const
{
    const double left = std::max(x, other.x);
    const double top = std::max(y, other.y);
    const double w = std::min(right(), other.right()) - left;
    const double h = std::min(bottom(), other.bottom()) - top;
    // Rectangles that only touch give w or h exactly 0 and so do not overlap: {0, 0, 10, 10} and
    // {10, 0, 5, 5} give the zero rectangle.
    if (w <= 0 || h <= 0) return {};
    return {left, top, w, h};
}

namespace {
QString number(double v)
{
    // The 'g' format drops trailing zeros, printing 10 as "10" and 0.5 as "0.5".
    return QString::number(v, 'g', 15);
}
}

QString Rect::toString() const
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(number(x), number(y), number(width), number(height));
}
