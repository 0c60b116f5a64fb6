/*
 * Finds the resource folder by trying each candidate in turn and taking the first that exists,
 * then builds and reads resource file paths inside it.
 */
#include "engine/Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {

QString executableFolder()
{
    // Works without a QCoreApplication as well (tests, benchmarks).
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

} // namespace

QString Resources::folder()
{
    const QString overridden = qEnvironmentVariable("TESSARY_RESOURCES");
    if (!overridden.isEmpty()) return overridden;
    const QDir bin(executableFolder());
    const QString installed = QDir::cleanPath(bin.filePath(QStringLiteral("../share/tessary")));
    if (QFileInfo(installed).isDir()) return installed;
    const QString beside = QDir::cleanPath(bin.filePath(QStringLiteral("../resources")));
    if (QFileInfo(beside).isDir()) return beside;
    // This last choice is returned without a check, so when no folder is found path() returns
    // empty and text() throws its not-found error.
    return bin.filePath(QStringLiteral("resources"));
}

QString Resources::path(const QString& name, const QString& type)
{
    // Example: ("settle", "js") gives <folder>/settle.js.
    const QString file = QDir(folder()).filePath(name + QLatin1Char('.') + type);
    return QFileInfo::exists(file) ? file : QString();
}

QString Resources::text(const QString& name, const QString& type)
{
    const QString file = path(name, type);
    if (file.isEmpty()) throw std::runtime_error(QStringLiteral("%1 not found!").arg(name).toStdString());
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("File %1 could not be loaded: %2").arg(file, f.errorString()).toStdString());
    // The whole file is read at once and decoded as UTF-8.
    return QString::fromUtf8(f.readAll());
}
