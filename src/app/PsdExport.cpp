/*
 * Writes the finished layer tree as a PSD file in two steps: it serialises the tree into memory,
 * then saves those bytes at the path. Either failure is logged and gives NotCreated with the same
 * user message.
 */
#include "app/PsdExport.h"

#include "psd/DocumentFile.h"
#include "psd/PsdFileFormat.h"
#include "model/TSImage.h"

#include <QByteArray>
#include <QCoreApplication>

PsdExport::Result PsdExport::write(TSImage& root, bool sizeLimitReached, const QString& path)
{
    // An empty tree returns before any file is touched.
    if (root.children()->empty()) return {Outcome::NoLayers, QString()};
    QByteArray document;
    if (auto error = PsdFileFormat::write(root, document)) {
        qWarning("PSD document not written: %s", qPrintable(*error));
        return {Outcome::NotCreated, notCreatedMessage(path)};
    }
    if (auto error = DocumentFile::save(document, path)) {
        qWarning("%s", qPrintable(*error));
        return {Outcome::NotCreated, notCreatedMessage(path)};
    }
    return {sizeLimitReached ? Outcome::WrittenIncomplete : Outcome::Written, QString()};
}

QString PsdExport::notCreatedMessage(const QString& path)
{
    return QCoreApplication::translate("PsdExport", "\"%1\" could not be created.").arg(path);
}
