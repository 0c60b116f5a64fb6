#include "capture/TextLayerExtraction.h"

#include "capture/CssColor.h"
#include "capture/FontMetrics.h"

#include <cmath>

namespace {

// The first family of a computed font-family list, without quotes.
QString firstFamily(const QString& list)
{
    QString first = list.section(QLatin1Char(','), 0, 0).trimmed();
    if (first.size() >= 2 && (first.startsWith(QLatin1Char('"')) || first.startsWith(QLatin1Char('\''))))
        first = first.mid(1, first.size() - 2);
    return first;
}

} // namespace

std::optional<LayerText> layerTextFor(const TextFacts& facts, float scale)
{
    if (facts.text.isEmpty() || facts.lines.empty()) return std::nullopt;
    const double firstLineHeight = facts.lines.front().height;
    const double s = scale;

    LayerText info;
    info.setText(facts.text);
    info.setFontSize(float(facts.fontSize * s));
    const QString family = firstFamily(facts.fontFamily);
    info.setFontName(!facts.postScriptName.isEmpty() ? facts.postScriptName : family);
    if (const auto color = parseCssColor(facts.color)) info.setColor(*color);
    if (facts.lineHeight.endsWith(QLatin1String("px")))
        info.setLineHeight(float(facts.lineHeight.chopped(2).toDouble() * s));
    else
        info.setLineHeight(info.fontSize() * 1.125f);

    const auto metrics = fontMetricsFor(info.fontName(), facts.fontSize, family);
    const double descender = metrics ? metrics->descender : -0.2 * facts.fontSize;
    const double capHeight = metrics ? metrics->capHeight : 0.7 * facts.fontSize;
    const Rect& box = facts.box;
    const double x = box.x * s;
    const double baseline = (box.y + firstLineHeight) + descender;
    if (facts.lines.size() == 1)
        info.setPosition({x, std::round(baseline) * s});
    else
        info.setBounds({x, std::round(baseline - capHeight) * s, box.width * s, box.height * s});
    return info;
}
