#include "psd/DocumentFile.h"

#include <QSaveFile>

std::optional<QString> DocumentFile::save(const QByteArray& bytes, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Could not create \"%1\": %2").arg(path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return QStringLiteral("Could not write \"%1\": %2").arg(path, reason);
    }
    if (!file.commit())
        return QStringLiteral("Could not save \"%1\": %2").arg(path, file.errorString());
    return std::nullopt;
}
