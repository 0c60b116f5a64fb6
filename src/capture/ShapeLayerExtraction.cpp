#include "capture/ShapeLayerExtraction.h"

#include "capture/CssColor.h"
#include "capture/CssGradient.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <numbers>

namespace {

// Differences up to this many levels count as the same colour.
constexpr int kSameLevels = 3;
// Where the drawing changes colour, antialiasing may differ up to this many
// levels (for an opaque edge; in proportion for a translucent one).
constexpr int kEdgeLevels = 128;
// How many pixels per pixel of outline may differ by more than kSameLevels.
constexpr double kEdgePixelsPerLength = 1.5;

QPainterPath pathOf(const LayerShape& shape)
{
    const std::vector<PathKnot> knots = shape.outline();
    QPainterPath path;
    path.moveTo(knots.front().anchor.x, knots.front().anchor.y);
    for (std::size_t i = 1; i <= knots.size(); ++i) {
        const PathKnot& from = knots[i - 1];
        const PathKnot& to = knots[i % knots.size()];
        path.cubicTo(from.leaving.x, from.leaving.y, to.preceding.x, to.preceding.y, to.anchor.x, to.anchor.y);
    }
    path.closeSubpath();
    return path;
}

// What a pixel wholly inside the shape's edge holds: the border's alpha, or
// the fill's for a box without one.
int coveredAlpha(const LayerShape& shape)
{
    return int(std::lround(255 * (shape.hasBorder() ? shape.borderColor.alpha : shape.fill.alpha)));
}

QColor qColor(const TextColor& c)
{
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

// What fills the shape: its colour, or its gradient laid over its box.
QBrush fillOf(const LayerShape& shape)
{
    if (!shape.gradient) return qColor(shape.fill);
    const LayerGradient& g = *shape.gradient;
    const QPointF centre(shape.box.x + shape.box.width / 2, shape.box.y + shape.box.height / 2);
    QGradientStops stops;
    for (const GradientStop& s : g.stops) stops.append({s.position, qColor(s.color)});
    if (g.kind == LayerGradient::Kind::Radial) {
        QRadialGradient radial(centre, g.length);
        radial.setStops(stops);
        return radial;
    }
    const double radians = g.angle * std::numbers::pi / 180;
    const QPointF half(std::cos(radians) * g.length / 2, -std::sin(radians) * g.length / 2);
    QLinearGradient linear(centre - half, centre + half);
    linear.setStops(stops);
    return linear;
}

// A border on one side of a square box without background: a rectangle
// of the border's colour along that side.
std::optional<LayerShape> ruleAlong(const LayerShape& box, const QString& side)
{
    for (const CornerRadius& r : box.radii)
        if (r.x > 0 || r.y > 0) return std::nullopt;
    const double width = std::max(1.0, std::round(box.borderWidth));
    const Rect& b = box.box;
    LayerShape rule;
    if (side == u"top")
        rule.box = {b.x, b.y, b.width, width};
    else if (side == u"bottom")
        rule.box = {b.x, b.bottom() - width, b.width, width};
    else if (side == u"left")
        rule.box = {b.x, b.y, width, b.height};
    else if (side == u"right")
        rule.box = {b.right() - width, b.y, width, b.height};
    else
        return std::nullopt;
    if (rule.box.width > b.width || rule.box.height > b.height) return std::nullopt;
    rule.fill = box.borderColor;
    return rule;
}

} // namespace

std::optional<LayerShape> layerShapeFor(const BoxFacts& facts, double scale)
{
    if (!facts.plain || facts.box.isEmpty()) return std::nullopt;
    std::optional<LayerGradient> gradient;
    if (!facts.backgroundImage.isEmpty() && facts.backgroundImage != u"none") {
        // The page lays a gradient over the padding box: with a border it
        // would be a smaller box than the shape's.
        gradient = parseCssGradient(facts.backgroundImage, {facts.box.width, facts.box.height});
        if (!gradient || facts.borderWidth > 0) return std::nullopt;
        gradient->length *= scale;
    }
    const std::optional<TextColor> fill = gradient ? gradient->stops.front().color : parseCssColor(facts.background);
    if (!fill) return std::nullopt;
    // Without a background the box is its border alone: an outline without
    // fill, or a rule along one side.
    const bool bare = fill->alpha <= 0;
    if (bare && (facts.borderWidth <= 0 || facts.picture)) return std::nullopt;
    if (!bare && fill->alpha < 1 && (gradient || facts.borderWidth > 0)) return std::nullopt;
    if (!bare && !facts.borderSide.isEmpty()) return std::nullopt;
    LayerShape shape;
    shape.gradient = gradient;
    // The page paints boxes with their edges rounded to whole pixels.
    const Rect exact = facts.box.scaledBy(scale);
    const double left = std::round(exact.x), top = std::round(exact.y);
    shape.box = {left, top, std::round(exact.right()) - left, std::round(exact.bottom()) - top};
    if (shape.box.isEmpty()) return std::nullopt;
    shape.fill = *fill;
    if (facts.borderWidth > 0) {
        const std::optional<TextColor> border = parseCssColor(facts.borderColor);
        if (!border || border->alpha < 1) return std::nullopt;
        shape.borderWidth = facts.borderWidth * scale;
        shape.borderColor = *border;
    }
    for (std::size_t i = 0; i < 4; ++i)
        shape.radii[i] = {std::max(0.0, facts.radii[i][0]) * scale, std::max(0.0, facts.radii[i][1]) * scale};
    // Radii that together exceed a side all shrink by the same factor.
    const auto& r = shape.radii;
    double factor = 1;
    const double w = shape.box.width, h = shape.box.height;
    for (const auto& [sum, side] : {std::pair{r[0].x + r[1].x, w}, std::pair{r[3].x + r[2].x, w},
                                    std::pair{r[0].y + r[3].y, h}, std::pair{r[1].y + r[2].y, h}})
        if (sum > side) factor = std::min(factor, side / sum);
    for (CornerRadius& c : shape.radii) c = {c.x * factor, c.y * factor};
    return facts.borderSide.isEmpty() ? std::optional(shape) : ruleAlong(shape, facts.borderSide);
}

bool borderApart(const BoxFacts& facts)
{
    if (!facts.plain || facts.borderWidth <= 0 || !facts.borderSide.isEmpty()) return false;
    const std::optional<TextColor> background = parseCssColor(facts.background);
    const bool gradient = !facts.backgroundImage.isEmpty() && facts.backgroundImage != u"none";
    return gradient || (background && background->alpha > 0);
}

BoxFacts fillPart(BoxFacts facts)
{
    facts.borderWidth = 0;
    facts.borderColor.clear();
    return facts;
}

BoxFacts borderPart(BoxFacts facts)
{
    facts.background = QStringLiteral("rgba(0, 0, 0, 0)");
    facts.backgroundImage = QStringLiteral("none");
    facts.picture = false;
    facts.shadow = false;
    return facts;
}

LayerShape shapeSnappedToPixels(LayerShape shape, const Bitmap& image, Point position)
{
    const int width = int(image.width()), height = int(image.height());
    const int middleX = int(std::floor(shape.box.x + shape.box.width / 2 - position.x));
    const int middleY = int(std::floor(shape.box.y + shape.box.height / 2 - position.y));
    if (middleX < 0 || middleX >= width || middleY < 0 || middleY >= height) return shape;
    const auto alpha = [&](int x, int y) { return image.row(y)[4 * x + 3]; };
    const int covered = coveredAlpha(shape);
    // The first pixel painted from `from` on in steps of `step`, when the
    // edge there is crisp: nothing before it, fully covered itself.
    const auto crispEdge = [&](int from, int step, int count, auto alphaAt) -> std::optional<int> {
        for (int i = from; i >= 0 && i < count; i += step) {
            const int a = alphaAt(i);
            if (a <= kSameLevels) continue;
            if (a < covered - kSameLevels) return std::nullopt;
            return i;
        }
        return std::nullopt;
    };
    const auto across = [&](int x) { return alpha(x, middleY); };
    const auto down = [&](int y) { return alpha(middleX, y); };
    double left = shape.box.x, top = shape.box.y, right = shape.box.right(), bottom = shape.box.bottom();
    const auto snap = [](double& edge, std::optional<int> painted, double offset) {
        if (painted && std::abs(*painted + offset - edge) == 1) edge = *painted + offset;
    };
    snap(left, crispEdge(0, 1, width, across), position.x);
    snap(right, crispEdge(width - 1, -1, width, across), position.x + 1);
    snap(top, crispEdge(0, 1, height, down), position.y);
    snap(bottom, crispEdge(height - 1, -1, height, down), position.y + 1);
    shape.box = {left, top, right - left, bottom - top};
    return shape;
}

bool shapeMatchesPixels(const LayerShape& shape, const Bitmap& image, Point position)
{
    const int width = int(image.width()), height = int(image.height());
    if (width <= 0 || height <= 0) return false;
    QImage drawn(width, height, QImage::Format_RGBA8888_Premultiplied);
    drawn.fill(Qt::transparent);
    // Where the drawing's outlines run: pixels within a pixel and a half of
    // them, where two ways of antialiasing may disagree.
    QImage edges(width, height, QImage::Format_Grayscale8);
    edges.fill(0);
    {
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-position.x, -position.y);
        QPainter outlines(&edges);
        outlines.translate(-position.x, -position.y);
        outlines.setPen(QPen(Qt::white, 3));
        const QPainterPath outer = pathOf(shape);
        painter.fillPath(outer, fillOf(shape));
        outlines.drawPath(outer);
        if (shape.hasBorder()) {
            QPainterPath ring = outer;
            const LayerShape inner = shape.inset(shape.borderWidth);
            if (!inner.box.isEmpty()) {
                const QPainterPath innerPath = pathOf(inner);
                ring.addPath(innerPath);
                outlines.drawPath(innerPath);
            }
            ring.setFillRule(Qt::OddEvenFill);
            painter.fillPath(ring, qColor(shape.borderColor));
        }
    }
    // The largest difference of two pixels' samples.
    const auto difference = [](const uint8_t* a, const uint8_t* b) {
        int most = 0;
        for (int c = 0; c < 4; ++c) most = std::max(most, std::abs(int(a[c]) - int(b[c])));
        return most;
    };
    const auto onEdge = [&](int x, int y) { return edges.constScanLine(y)[x] != 0; };
    // Whether the page's pixel lies between the drawn pixels around it, as
    // where the page's edge runs a fraction of a pixel beside the drawing's.
    const auto amongNeighbours = [&](int x, int y, const uint8_t* page) {
        for (int c = 0; c < 4; ++c) {
            int least = 255, most = 0;
            for (int ny = std::max(0, y - 1); ny <= std::min(height - 1, y + 1); ++ny)
                for (int nx = std::max(0, x - 1); nx <= std::min(width - 1, x + 1); ++nx) {
                    const int v = drawn.constScanLine(ny)[4 * nx + c];
                    least = std::min(least, v);
                    most = std::max(most, v);
                }
            if (page[c] < least - kSameLevels || page[c] > most + kSameLevels) return false;
        }
        return true;
    };
    // Antialiasing differs in proportion to what the edge covers: less for a
    // translucent box.
    const int edgeLevels = kEdgeLevels * coveredAlpha(shape) / 255;
    int edgePixels = 0, shiftedPixels = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* a = image.row(y);
        const uint8_t* b = drawn.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            const int most = difference(a + 4 * x, b + 4 * x);
            if (most <= kSameLevels) continue;
            if (!onEdge(x, y)) return false;
            if (most > edgeLevels) {
                if (!amongNeighbours(x, y, a + 4 * x)) return false;
                ++shiftedPixels;
            }
            ++edgePixels;
        }
    }
    const double outlineLength = 2 * (shape.box.width + shape.box.height) * (shape.hasBorder() ? 2 : 1);
    // A rounded corner may run a fraction of a pixel inside or outside the
    // drawing's for a few pixels; straight edges on whole pixels may not.
    double shiftsAllowed = 0;
    for (const CornerRadius& r : shape.radii)
        if (r.x > 0 && r.y > 0) shiftsAllowed += std::max(4.0, std::ceil(std::max(r.x, r.y) / 3));
    if (shape.hasBorder()) shiftsAllowed *= 2;
    return shiftedPixels <= shiftsAllowed && edgePixels <= kEdgePixelsPerLength * outlineLength + 8;
}

uint8_t fillOpacityByte(const LayerShape& shape)
{
    return uint8_t(std::lround(255 * std::clamp(shape.fill.alpha, 0.0, 1.0)));
}

BitmapPtr pixelsBeneathOpacity(const Bitmap& image, uint8_t opacityByte)
{
    BitmapPtr out = Bitmap::transparent(image.size());
    if (opacityByte == 0) return out;
    for (int64_t y = 0; y < image.height(); ++y) {
        const uint8_t* from = image.row(y);
        uint8_t* to = out->row(y);
        for (std::size_t i = 0; i < image.bytesPerRow(); ++i)
            to[i] = uint8_t(std::min(255, (int(from[i]) * 255 + opacityByte / 2) / opacityByte));
    }
    return out;
}
