/*
 * Maps a computed mix-blend-mode keyword to the model's BlendMode through one fixed table, and
 * falls back to Normal for anything the table does not hold.
 */
#include "capture/CssBlendMode.h"

#include <QHash>

BlendMode blendModeFromCss(const QString& value)
{
    // Built once, on the first call, and shared by every later call; the keys are the lower-case
    // keywords that computed styles report.
    static const QHash<QString, BlendMode> modes{
        {QStringLiteral("multiply"), BlendMode::Multiply},
        {QStringLiteral("screen"), BlendMode::Screen},
        {QStringLiteral("overlay"), BlendMode::Overlay},
        {QStringLiteral("darken"), BlendMode::Darken},
        {QStringLiteral("lighten"), BlendMode::Lighten},
        {QStringLiteral("color-dodge"), BlendMode::ColorDodge},
        {QStringLiteral("color-burn"), BlendMode::ColorBurn},
        {QStringLiteral("hard-light"), BlendMode::HardLight},
        {QStringLiteral("soft-light"), BlendMode::SoftLight},
        {QStringLiteral("difference"), BlendMode::Difference},
        {QStringLiteral("exclusion"), BlendMode::Exclusion},
        {QStringLiteral("hue"), BlendMode::Hue},
        {QStringLiteral("saturation"), BlendMode::Saturation},
        {QStringLiteral("color"), BlendMode::Color},
        {QStringLiteral("luminosity"), BlendMode::Luminosity},
        {QStringLiteral("plus-lighter"), BlendMode::PlusLighter},
    };
    // Surrounding whitespace is dropped first, but the lookup is case-sensitive, so "normal", an
    // empty string, "Multiply" and any unlisted keyword all come back as Normal.
    return modes.value(value.trimmed(), BlendMode::Normal);
}
