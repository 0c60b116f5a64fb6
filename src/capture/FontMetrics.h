#pragma once

#include <QString>

#include <optional>

// Vertical metrics of an installed font, scaled to a size in pixels, as a
// text layer needs them to place its baseline and box.
struct FontMetrics {
    QString postScriptName; // of the font actually found
    QString file;
    double descender = 0; // negative: below the baseline
    double capHeight = 0;
};

// Looks the font up through fontconfig by its PostScript name (falling back
// to the family when no font has that name) and reads its metrics with
// FreeType. Cap height comes from the OS/2 table, or from the outline of the
// capital H when the table has none. Nothing when no font is installed at all.
std::optional<FontMetrics> fontMetricsFor(const QString& postScriptName, double pixelSize,
    const QString& family = QString());
