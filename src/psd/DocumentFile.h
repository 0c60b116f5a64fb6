#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Puts a finished document into a file: written under a temporary name next
// to the target and renamed into place, so a failure never leaves a partial
// file or destroys an existing one.
class DocumentFile {
public:
    // An error message saying what failed, or nothing on success.
    [[nodiscard]] static std::optional<QString> save(const QByteArray& bytes, const QString& path);
};
