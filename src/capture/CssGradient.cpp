/*
 * Turns one computed linear-gradient or radial-gradient into a LayerGradient, or gives nothing
 * when the value goes beyond what the model holds. The entry point checks that there is exactly
 * one image and splits its arguments at top-level commas. The linear or radial parser then reads
 * the first argument as a direction or shape, if it is not a colour. It sets the gradient's length
 * in pixels and hands the remaining arguments to parseStops. That function resolves the stop
 * positions against that length and trims them to the 0..1 range through colorAt.
 */
#include "capture/CssGradient.h"

#include "capture/CssColor.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// How far apart an ellipse's radii may lie, in pixels, for it to count as a
// circle.
constexpr double kRoundEnough = 0.5;

// Splits `text` at `separator` where no parenthesis is open; parts are
// trimmed and empty ones dropped.
QStringList splitOutside(const QString& text, QChar separator)
{
    // The depth count keeps separators inside rgb(...) from splitting: "rgb(1, 2, 3) 10%" split at
    // a space gives "rgb(1, 2, 3)" and "10%". When the separator is a space, any whitespace
    // counts.
    QStringList parts;
    int depth = 0;
    QString part;
    for (QChar c : text) {
        if (c == u'(') ++depth;
        if (c == u')') --depth;
        if (depth == 0 && (c == separator || (separator == u' ' && c.isSpace()))) {
            if (!part.trimmed().isEmpty()) parts << part.trimmed();
            part.clear();
            continue;
        }
        part += c;
    }
    if (!part.trimmed().isEmpty()) parts << part.trimmed();
    return parts;
}

// A CSS angle in degrees.
std::optional<double> parseAngle(const QString& token)
{
    // A unit is required, so a bare "0" is not an angle. Worked: 0.25turn gives 90, 100grad gives
    // 90 and 1rad gives about 57.3.
    static const QRegularExpression angle(QStringLiteral("^(-?[0-9.]+(?:e-?[0-9]+)?)(deg|rad|grad|turn)$"));
    const QRegularExpressionMatch m = angle.match(token);
    if (!m.hasMatch()) return std::nullopt;
    const double value = m.captured(1).toDouble();
    const QString unit = m.captured(2);
    if (unit == u"rad") return value * 180 / std::numbers::pi;
    if (unit == u"grad") return value * 0.9;
    if (unit == u"turn") return value * 360;
    return value;
}

// The angle of a `to <side>` direction over a box, in CSS degrees
// (clockwise from up).
std::optional<double> parseSides(const QStringList& tokens, Size box)
{
    // Takes 1 or 2 side words after "to". Duplicates and unknown words fail the count check below,
    // and so do opposite sides.
    if (tokens.size() < 2 || tokens.size() > 3 || tokens.front() != u"to") return std::nullopt;
    bool top = false, bottom = false, left = false, right = false;
    for (qsizetype i = 1; i < tokens.size(); ++i) {
        top |= tokens[i] == u"top";
        bottom |= tokens[i] == u"bottom";
        left |= tokens[i] == u"left";
        right |= tokens[i] == u"right";
    }
    if (int(top) + int(bottom) + int(left) + int(right) != int(tokens.size()) - 1 || (top && bottom) || (left && right))
        return std::nullopt;
    // Towards a corner the gradient runs square to the diagonal between the
    // two other corners.
    const double corner = std::atan2(box.height, box.width) * 180 / std::numbers::pi;
    // For a 200x100 box the corner angle is atan2(100, 200), about 26.57, so "to top right" gives
    // 26.57 and "to bottom left" gives 206.57.
    if (top && right) return corner;
    if (bottom && right) return 180 - corner;
    if (bottom && left) return 180 + corner;
    if (top && left) return 360 - corner;
    if (top) return 0.0;
    if (right) return 90.0;
    if (bottom) return 180.0;
    return 270.0;
}

// A stop position as a share of the gradient's length; pixels count
// against `length`.
std::optional<double> parsePosition(const QString& token, double length)
{
    // Pixels are divided by the gradient's length, so 50px over a length of 200 gives 0.25. With
    // no length, a pixel position cannot be resolved.
    static const QRegularExpression position(QStringLiteral("^(-?[0-9.]+(?:e-?[0-9]+)?)(%|px)$"));
    const QRegularExpressionMatch m = position.match(token);
    if (!m.hasMatch()) return std::nullopt;
    const double value = m.captured(1).toDouble();
    if (m.captured(2) == u"%") return value / 100;
    return length > 0 ? std::optional(value / length) : std::nullopt;
}

// The result is always opaque, since only opaque stops reach here.
TextColor mix(const TextColor& a, const TextColor& b, double t)
{
    return {a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t, a.blue + (b.blue - a.blue) * t, 1};
}

// The colour `stops` (in order) give at `at`.
TextColor colorAt(const std::vector<GradientStop>& stops, double at)
{
    // Colours before the first stop or after the last stop hold flat. Two stops at the same
    // position give a hard edge, taking the later stop's colour.
    if (at <= stops.front().position) return stops.front().color;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        const GradientStop& a = stops[i - 1];
        const GradientStop& b = stops[i];
        if (at > b.position) continue;
        const double span = b.position - a.position;
        return span > 0 ? mix(a.color, b.color, (at - a.position) / span) : b.color;
    }
    return stops.back().color;
}

// Colour stops, their positions resolved the page's way: a missing first
// is 0, a missing last 1, a position below an earlier one moves up to it,
// and missing ones between share the room evenly. Then cut to 0..1.
std::optional<std::vector<GradientStop>> parseStops(const QStringList& args, double length)
{
    // colors and positions grow in step, with one entry per stop. A colour with two positions adds
    // two stops of that colour.
    std::vector<TextColor> colors;
    std::vector<std::optional<double>> positions;
    for (const QString& arg : args) {
        const QStringList tokens = splitOutside(arg, u' ');
        if (tokens.isEmpty() || tokens.size() > 3) return std::nullopt;
        const std::optional<TextColor> color = parseCssColor(tokens.front());
        // A lone length (a colour hint) does not parse as a colour, so it also ends here, as does
        // any translucent stop.
        if (!color || color->alpha < 1) return std::nullopt; // also a colour hint
        if (tokens.size() == 1) {
            colors.push_back(*color);
            positions.push_back(std::nullopt);
        }
        for (qsizetype i = 1; i < tokens.size(); ++i) {
            const std::optional<double> at = parsePosition(tokens[i], length);
            if (!at) return std::nullopt;
            colors.push_back(*color);
            positions.push_back(at);
        }
    }
    // At least two stops are needed, counting both stops made by a two-position colour.
    if (colors.size() < 2) return std::nullopt;
    if (!positions.front()) positions.front() = 0.0;
    if (!positions.back()) positions.back() = 1.0;
    // Positions never fall back: [0, 0.5, 0.3, 1] becomes [0, 0.5, 0.5, 1].
    double highest = *positions.front();
    for (auto& p : positions)
        if (p) highest = *p = std::max(*p, highest);
    // Each run of missing positions is spread evenly between its known neighbours: [0, -, -, 1]
    // becomes [0, 0.333, 0.667, 1]. The inner while loop always stops, because the last position
    // was set above.
    for (std::size_t i = 1; i < positions.size();) {
        if (positions[i]) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (!positions[end]) ++end;
        const double from = *positions[i - 1], step = (*positions[end] - from) / double(end - i + 1);
        for (std::size_t j = i; j < end; ++j) positions[j] = from + step * double(j - i + 1);
        i = end;
    }
    // The result always starts at 0 and ends at 1. A stop outside that range is replaced by the
    // colour the stops give at the edge: red at -0.5 and blue at 0.5 start with the colour halfway
    // between them at 0.
    std::vector<GradientStop> all;
    for (std::size_t i = 0; i < colors.size(); ++i) all.push_back({colors[i], *positions[i]});
    std::vector<GradientStop> stops;
    if (all.front().position > 0) stops.push_back({all.front().color, 0});
    else stops.push_back({colorAt(all, 0), 0});
    for (const GradientStop& s : all)
        if (s.position > 0 && s.position < 1) stops.push_back(s);
    stops.push_back({colorAt(all, 1), 1});
    return stops;
}

// When the first argument is a colour, it is a stop, and the direction stays at the default of "to
// bottom".
std::optional<LayerGradient> parseLinear(const QStringList& args, Size box)
{
    QStringList stops = args;
    double angle = 180; // to bottom
    const QStringList first = splitOutside(args.front(), u' ');
    if (!parseCssColor(first.front())) {
        const std::optional<double> given = first.size() == 1 ? parseAngle(first.front()) : parseSides(first, box);
        if (!given) return std::nullopt;
        angle = *given;
        stops.removeFirst();
    }
    const double radians = angle * std::numbers::pi / 180;
    LayerGradient g;
    g.kind = LayerGradient::Kind::Linear;
    // The gradient line's length is how far the box reaches along the angle: a 200x100 box gives
    // 200 at 90 degrees and 100 at 180 degrees.
    g.length = std::abs(box.width * std::sin(radians)) + std::abs(box.height * std::cos(radians));
    // This is 90 minus the CSS angle, folded into -180..180, so "to right" gives 0 and "to bottom"
    // gives -90.
    g.angle = std::remainder(90 - angle, 360);
    auto resolved = parseStops(stops, g.length);
    if (!resolved) return std::nullopt;
    g.stops = std::move(*resolved);
    return g;
}

// The radius of a radial gradient's ending shape, given as its first
// argument's tokens (without the position).
std::optional<double> radialRadius(const QStringList& tokens, Size box)
{
    // With no shape tokens, the CSS default applies: an ellipse sized to the farthest corner.
    bool circle = false;
    QString size = QStringLiteral("farthest-corner");
    QStringList lengths;
    for (const QString& t : tokens) {
        if (t == u"circle") circle = true;
        else if (t == u"ellipse") circle = false;
        else if (t.endsWith(u"-side") || t.endsWith(u"-corner")) size = t;
        else lengths << t;
    }
    const double halfW = box.width / 2, halfH = box.height / 2;
    double rx = 0, ry = 0;
    if (!lengths.isEmpty()) {
        if (lengths.size() > 2) return std::nullopt;
        // Lengths are read with a length of 1, so pixels come through as they stand. Percentages
        // are refused. A single length serves as both radii.
        const auto x = parsePosition(lengths.front(), 1), y = parsePosition(lengths.back(), 1);
        if (!x || !y || lengths.front().endsWith(u'%') || lengths.back().endsWith(u'%')) return std::nullopt;
        rx = *x;
        ry = *y;
    } else if (circle) {
        // Because the centre is always the box's middle, closest-corner and farthest-corner give
        // the same circle.
        if (size == u"closest-side") rx = std::min(halfW, halfH);
        else if (size == u"farthest-side") rx = std::max(halfW, halfH);
        else if (size == u"closest-corner" || size == u"farthest-corner") rx = std::hypot(halfW, halfH);
        else return std::nullopt;
        ry = rx;
    } else {
        // An ellipse keeps the box's proportions; towards a corner it grows
        // by the square root of two to pass through it.
        const double grow = size.endsWith(u"-corner") ? std::numbers::sqrt2 : 1;
        // The ellipse's keyword is checked after grow is set; an unknown keyword still fails here.
        if (!size.endsWith(u"-side") && !size.endsWith(u"-corner")) return std::nullopt;
        rx = halfW * grow;
        ry = halfH * grow;
    }
    // Only a round result passes. A 100x100 box at farthest-corner gives 70.71 for both radii and
    // is kept. A 200x100 box gives 141.4 against 70.7 and is refused.
    if (std::abs(rx - ry) > kRoundEnough || rx <= 0) return std::nullopt;
    return (rx + ry) / 2;
}

// A position after "at" is accepted only when it names the centre. Everything before "at" is the
// shape.
std::optional<LayerGradient> parseRadial(const QStringList& args, Size box)
{
    QStringList stops = args;
    QStringList shape;
    const QStringList first = splitOutside(args.front(), u' ');
    if (!parseCssColor(first.front())) {
        const qsizetype at = first.indexOf(QStringLiteral("at"));
        shape = at < 0 ? first : first.mid(0, at);
        if (at >= 0) {
            const QStringList where = first.mid(at + 1);
            // The centre is accepted only in these spellings; any other way of writing it fails
            // the comparison.
            static const QStringList centred[] = {{QStringLiteral("center")},
                                                  {QStringLiteral("center"), QStringLiteral("center")},
                                                  {QStringLiteral("50%"), QStringLiteral("50%")}};
            if (std::none_of(std::begin(centred), std::end(centred), [&](const QStringList& c) { return c == where; }))
                return std::nullopt;
        }
        stops.removeFirst();
    }
    const std::optional<double> radius = radialRadius(shape, box);
    if (!radius) return std::nullopt;
    LayerGradient g;
    g.kind = LayerGradient::Kind::Radial;
    g.length = *radius;
    auto resolved = parseStops(stops, g.length);
    if (!resolved) return std::nullopt;
    g.stops = std::move(*resolved);
    return g;
}

} // namespace

// A box with no area gives nothing, since the lengths and corner angles would be degenerate.
std::optional<LayerGradient> parseCssGradient(const QString& backgroundImage, Size box)
{
    static const QRegularExpression function(QStringLiteral("^(linear|radial)-gradient\\((.*)\\)$"));
    const QRegularExpressionMatch m = function.match(backgroundImage.trimmed());
    if (!m.hasMatch() || box.width <= 0 || box.height <= 0) return std::nullopt;
    // One image: the function's parenthesis closes at the very end.
    const QString inside = m.captured(2);
    // The greedy match also accepts "linear-gradient(a, b), linear-gradient(c, d)". Walking the
    // inside finds a parenthesis that closes too early and refuses the value, so several images
    // never pass.
    int depth = 0;
    for (QChar c : inside) {
        depth += c == u'(' ? 1 : c == u')' ? -1 : 0;
        if (depth < 0) return std::nullopt;
    }
    // Fewer than two top-level arguments cannot hold two stops.
    const QStringList args = splitOutside(inside, u',');
    if (args.size() < 2) return std::nullopt;
    return m.captured(1) == u"linear" ? parseLinear(args, box) : parseRadial(args, box);
}
