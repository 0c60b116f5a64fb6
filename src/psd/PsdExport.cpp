#include "psd/PsdExport.h"

#include "psd/DocumentFile.h"
#include "psd/PsdFileFormat.h"
#include "model/TSImage.h"

#include <QByteArray>
#include <QCoreApplication>

Status PsdExport::write(const TSImage& root, const QString& path, PsdWriteOptions options)
{
    if (!PsdFileFormat::isWritten(root)) return Error::tessary(Error::NoLayers, QStringLiteral("No layers were found on this page."));
    // The document goes to the file as it is made, never whole in memory.
    return DocumentFile::save(path, [&](const DocumentFile::Writer& write) {
        return PsdFileFormat::write(root, [&write](QByteArray& bytes) {
            const Status written = write(bytes);
            bytes.clear();
            return written;
        }, options);
    });
}

QString PsdExport::notCreatedMessage(const QString& path)
{
    return QCoreApplication::translate("PsdExport", "\"%1\" could not be created.").arg(path);
}
