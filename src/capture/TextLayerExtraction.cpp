/*
 * Turns the computed style and line boxes a page reports for a text wrapper into an editable text
 * description, multiplying page pixels by the capture scale. Small helpers each read one CSS
 * value: the first font family, the alignment resolved against the text direction, letter-spacing
 * as tracking, and capitals. Font metrics, or fallbacks of -0.2 and 0.7 of the font size, place
 * the first baseline. One line gets an anchor point; several lines get a bounding box.
 */
#include "capture/TextLayerExtraction.h"

#include "capture/CssColor.h"
#include "capture/FontMetrics.h"

#include <QStringList>

#include <cmath>

namespace {

// The first family of a computed font-family list, without quotes.
QString firstFamily(const QString& list)
{
    QString first = list.section(QLatin1Char(','), 0, 0).trimmed();
    // Only a leading quote is tested, and one character is then dropped from each end: "\"Open
    // Sans\", serif" gives Open Sans.
    if (first.size() >= 2 && (first.startsWith(QLatin1Char('"')) || first.startsWith(QLatin1Char('\''))))
        first = first.mid(1, first.size() - 2);
    return first;
}

// The side computed "text-align" puts lines on, with "start" and "end" read
// in the text's direction.
TextAlignment alignmentFor(const QString& textAlign, const QString& direction)
{
    const bool rtl = direction == QLatin1String("rtl");
    // "-webkit-" is eight characters long, so "-webkit-center" is read as "center".
    const QString a = textAlign.startsWith(QLatin1String("-webkit-")) ? textAlign.mid(8) : textAlign;
    if (a == QLatin1String("left")) return TextAlignment::Left;
    if (a == QLatin1String("right")) return TextAlignment::Right;
    if (a == QLatin1String("center")) return TextAlignment::Center;
    if (a == QLatin1String("justify")) return TextAlignment::Justify;
    if (a == QLatin1String("end")) return rtl ? TextAlignment::Left : TextAlignment::Right;
    // "start" and any value not matched above fall on the starting side of the direction.
    return rtl ? TextAlignment::Right : TextAlignment::Left;
}

// Computed "letter-spacing" in thousandths of the font size.
int trackingFor(const QString& letterSpacing, double fontSize)
{
    // "normal", and any value not in px, means no tracking; a zero font size also gives 0 and
    // avoids dividing by zero.
    if (!letterSpacing.endsWith(QLatin1String("px")) || fontSize <= 0) return 0;
    // For example, "1.6px" at a 16 px font gives 1.6 / 16 × 1000 = 100.
    return int(std::lround(letterSpacing.chopped(2).toDouble() / fontSize * 1000));
}

TextCaps capsFor(const QString& textTransform, const QString& fontVariantCaps)
{
    // "uppercase" wins over small-caps; "lowercase" and "capitalize" give Normal.
    if (textTransform == QLatin1String("uppercase")) return TextCaps::AllCaps;
    if (fontVariantCaps == QLatin1String("small-caps")) return TextCaps::SmallCaps;
    return TextCaps::Normal;
}

} // namespace

std::optional<LayerText> layerTextFor(const TextFacts& facts, double scale)
{
    if (facts.text.isEmpty() || facts.lines.empty()) return std::nullopt;
    const double firstLineHeight = facts.lines.front().height;
    const double s = scale;

    LayerText info;
    info.setText(facts.text);
    info.setFontSize(float(facts.fontSize * s));
    const QString family = firstFamily(facts.fontFamily);
    // The PostScript name of the font actually used is preferred, and the family is still passed
    // to fontMetricsFor as its fallback.
    info.setFontName(!facts.postScriptName.isEmpty() ? facts.postScriptName : family);
    if (const auto color = parseCssColor(facts.color)) info.setColor(*color);
    if (facts.lineHeight.endsWith(QLatin1String("px")))
        info.setLineHeight(float(facts.lineHeight.chopped(2).toDouble() * s));
    else
        info.setLineHeight(info.fontSize() * 1.125f);

    const QStringList decoration = facts.decorationLine.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    info.setUnderline(decoration.contains(QLatin1String("underline")));
    info.setStrikethrough(decoration.contains(QLatin1String("line-through")));
    info.setTracking(trackingFor(facts.letterSpacing, facts.fontSize));
    info.setCaps(capsFor(facts.textTransform, facts.fontVariantCaps));
    TextAlignment alignment = alignmentFor(facts.textAlign, facts.direction);
    // One line is the last line, which justified text leaves at the left.
    if (facts.lines.size() == 1 && alignment == TextAlignment::Justify) alignment = TextAlignment::Left;
    info.setAlignment(alignment);

    const auto metrics = fontMetricsFor(info.fontName(), facts.fontSize, family);
    // Without metrics, 16 px text gets a descender of -3.2 and a cap height of 11.2.
    const double descender = metrics ? metrics->descender : -0.2 * facts.fontSize;
    const double capHeight = metrics ? metrics->capHeight : 0.7 * facts.fontSize;
    const Rect& box = facts.box;
    const double x = box.x * s;
    const double baseline = (box.y + firstLineHeight) + descender;
    if (facts.lines.size() == 1) {
        // Point text hangs from its anchor on the side it is aligned to.
        const double width = box.width * s;
        const double anchor = alignment == TextAlignment::Center ? x + width / 2
                            : alignment == TextAlignment::Right  ? x + width
                                                                 : x;
        // The baseline is rounded to a whole page pixel before scaling, so 116.4 at scale 2
        // becomes 232; x is left unrounded.
        info.setPosition({anchor, std::round(baseline) * s});
    }
    else
        info.setBounds({x, std::round(baseline - capHeight) * s, box.width * s, box.height * s});
    return info;
}
