#include "psd/DocumentFile.h"

#include <QSaveFile>

#include <cerrno>
#include <optional>

#include <unistd.h>

namespace {

Error notWritten(const QString& path, const QString& reason)
{
    return Error::tessary(Error::OutputFileNotCreated, QStringLiteral("cannot write %1: %2").arg(path, reason));
}

// Writes every byte to the descriptor and has them reach the disk; the
// system's reason when it refuses ("No space left on device"). Qt's own
// writing would take a short write (the disk filling up half way) for
// success and then report the failure as an unknown error.
std::optional<QString> writeBytes(int fd, const QByteArray& bytes)
{
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, std::size_t(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            return qt_error_string(errno);
        }
        at += written;
        left -= written;
    }
    return std::nullopt;
}

// A file system that allocates late reports a full disk here.
std::optional<QString> sync(int fd)
{
    if (::fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS) return qt_error_string(errno);
    return std::nullopt;
}

} // namespace

Status DocumentFile::save(const QByteArray& bytes, const QString& path)
{
    return save(path, [&bytes](const Writer& write) { return write(bytes); });
}

Status DocumentFile::save(const QString& path, const std::function<Status(const Writer& write)>& produce)
{
    QSaveFile file(path);
    // Unbuffered: nothing of Qt's stands between writeBytes and the file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return notWritten(path, file.errorString());
    const Writer write = [&file, &path](const QByteArray& piece) -> Status {
        if (const std::optional<QString> refused = writeBytes(file.handle(), piece)) return notWritten(path, *refused);
        return {};
    };
    Status produced = produce(write);
    if (produced) {
        if (const std::optional<QString> refused = sync(file.handle())) produced = notWritten(path, *refused);
    }
    if (!produced) {
        file.cancelWriting();
        return produced;
    }
    if (!file.commit()) return notWritten(path, file.errorString());
    return {};
}

Status DocumentFile::checkWritable(const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return notWritten(path, file.errorString());
    file.cancelWriting();
    return {};
}
