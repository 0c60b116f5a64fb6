/*
 * Reads computed rgb() and rgba() strings into TextColor channels from 0 to 1. Commas, spaces and
 * slashes all separate arguments; any other form, such as hex or a colour name, gives nothing.
 */
#include "capture/CssColor.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

double component(const QString& token, double scale)
{
    // A percentage maps 0%..100% onto 0..1. Any other number is divided by the scale (255 for a
    // colour channel, 1 for alpha), and the result is clamped, so 300 reads as 1.
    if (token.endsWith(QLatin1Char('%'))) return std::clamp(token.chopped(1).toDouble() / 100.0, 0.0, 1.0);
    return std::clamp(token.toDouble() / scale, 0.0, 1.0);
}

} // namespace

std::optional<TextColor> parseCssColor(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(R"(^\s*rgba?\(([^)]*)\)\s*$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) return std::nullopt;
    static const QRegularExpression separators(QStringLiteral(R"([\s,/]+)"));
    const QStringList parts = m.captured(1).split(separators, Qt::SkipEmptyParts);
    // "rgb(255 128 0 / 50%)" splits into four parts and gives red 1, green about 0.5, blue 0 and
    // alpha 0.5.
    if (parts.size() != 3 && parts.size() != 4) return std::nullopt;
    TextColor c;
    c.red = component(parts[0], 255);
    c.green = component(parts[1], 255);
    c.blue = component(parts[2], 255);
    c.alpha = parts.size() == 4 ? component(parts[3], 1) : 1.0;
    return c;
}
