#include "psd/DocumentFile.h"

#include <QSaveFile>

namespace {

Error notWritten(const QString& path, const QString& reason)
{
    return Error::tessary(Error::OutputFileNotCreated, QStringLiteral("cannot write %1: %2").arg(path, reason));
}

} // namespace

Status DocumentFile::save(const QByteArray& bytes, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return notWritten(path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return notWritten(path, reason);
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
