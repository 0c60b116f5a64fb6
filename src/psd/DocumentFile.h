#pragma once

#include "model/Result.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Puts a finished file into place: written under a temporary name next to
// the target and renamed into place, so a failure never leaves a partial
// file or destroys an existing one. Every front end writes its documents and
// images through here.
class DocumentFile {
public:
    // Errors are OutputFileNotCreated, their text naming the file and why
    // ("cannot write /a/b.psd: No space left on device").
    [[nodiscard]] static Status save(const QByteArray& bytes, const QString& path);
    // The same for a file made piece by piece: `produce` hands each piece to
    // the writer it is given, which reports the first failure; the file is
    // only put into place once `produce` and every write succeeded.
    using Writer = std::function<Status(const QByteArray& piece)>;
    [[nodiscard]] static Status save(const QString& path, const std::function<Status(const Writer& write)>& produce);
    // Whether a file could be made at `path`, without making it: lets a long
    // task fail before it starts.
    [[nodiscard]] static Status checkWritable(const QString& path);
};
