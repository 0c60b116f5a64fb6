#pragma once

#include <QStringList>
#include <QUrl>

// The formats offered when saving: the entries of the save dialog's format
// choice, by index, and the rules that turn the chosen file into the file
// written.
class ExportFormat {
public:
    enum Index { Psd = 0, PsdMaximizeCompatibility = 1, Png = 2 };

    // The file types the dialog accepts for the entry, the preferred first.
    static QStringList allowedFileTypes(int index);
    // Whether the entry asks for a PSD with shallower group nesting.
    static bool maximizeCompatibility(int index);
    // How deep groups nest in the PSD written for the entry.
    static int maxLayerDepth(bool maximizeCompatibility);
    // The chosen file, its extension replaced by the entry's when it is
    // neither "png" nor "psd" (in any letter case).
    static QUrl fileURLForFormat(const QUrl& chosen, int index);
    // Whether the file is written as PNG rather than PSD: its extension is
    // "png" in any letter case.
    static bool isPngFile(const QUrl& file);
};
