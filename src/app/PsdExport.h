#pragma once

#include <QString>

class TSImage;

// The last step of a PSD export, run on the capture job's finishing thread:
// the finished layer tree becomes the target file, or the reason it did not.
// It touches no window; the caller shows the matching alert on the main thread.
class PsdExport {
public:
    enum class Outcome {
        Written,           // the file holds every layer
        WrittenIncomplete, // the file was written, but the size limit cut the capture short
        NoLayers,          // the page gave no layers; nothing was written
        NotCreated,        // the file could not be created; `error` says which
    };

    struct Result {
        Outcome outcome;
        QString error;
    };

    // Serialises `root` and puts it at `path` (an existing file is replaced
    // only once the new one is complete).
    static Result write(TSImage& root, bool sizeLimitReached, const QString& path);

    // The message of the error for a file that could not be created.
    static QString notCreatedMessage(const QString& path);
};
