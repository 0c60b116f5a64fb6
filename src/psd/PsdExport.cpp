#include "psd/PsdExport.h"

#include "psd/DocumentFile.h"
#include "psd/PsdFileFormat.h"
#include "model/TSImage.h"

#include <QByteArray>
#include <QCoreApplication>

Status PsdExport::write(const TSImage& root, const QString& path, PsdWriteOptions options)
{
    if (!PsdFileFormat::isWritten(root)) return Error::tessary(Error::NoLayers, QStringLiteral("No layers were found on this page."));
    QByteArray document;
    if (Status written = PsdFileFormat::write(root, document, options); !written) return written;
    return DocumentFile::save(document, path);
}

QString PsdExport::notCreatedMessage(const QString& path)
{
    return QCoreApplication::translate("PsdExport", "\"%1\" could not be created.").arg(path);
}
