#pragma once

#include "model/Result.h"
#include "psd/PsdFileFormat.h"

#include <QString>

// The last step of a PSD export: the finished layer tree becomes the target
// file, or the reason it did not. It touches no window and may run on any
// thread; the caller reports the outcome.
class PsdExport {
public:
    // Serialises `root` as `options` say and puts it at `path` (an existing
    // file is replaced only once the new one is complete). A path ending in
    // ".psb" takes the large document format whatever the size. Errors: NoLayers when the page gave
    // no layer (nothing is written), DocumentTooLarge, OutputFileNotCreated
    // (the text says which file and why).
    [[nodiscard]] static Status write(const TSImage& root, const QString& path, PsdWriteOptions options = {});

    // What to tell the user about the file's format, empty when nothing: a
    // document too large for a PSD file is written in the large document
    // format (PSB), which some readers do not open.
    static QString formatNote(const TSImage& root, const QString& path);

    // The message the window shows for a file that could not be created.
    static QString notCreatedMessage(const QString& path);
};
