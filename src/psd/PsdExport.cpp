/*
 * Writes a layer tree to a PSD or PSB file and builds the user-facing notes about it. The large
 * format follows from a .psb name or from the document's size. The bytes reach the file in chunks
 * through DocumentFile's writer rather than as one buffer.
 */
#include "psd/PsdExport.h"

#include "psd/DocumentFile.h"
#include "psd/PsdFileFormat.h"
#include "model/TSImage.h"

#include <QByteArray>
#include <QCoreApplication>

namespace {

bool namesLargeDocument(const QString& path)
{
    // The check ignores case, so "Page.PSB" also names a large document.
    return path.endsWith(QLatin1String(".psb"), Qt::CaseInsensitive);
}

} // namespace

Status PsdExport::write(const TSImage& root, const QString& path, PsdWriteOptions options)
{
    // The name can only switch the large format on; PsdFileFormat may still pick it for size.
    options.large = options.large || namesLargeDocument(path);
    // Checked before saving, so no file is created for an empty page.
    if (!PsdFileFormat::isWritten(root)) return Error::tessary(Error::NoLayers, QStringLiteral("No layers were found on this page."));
    // The document goes to the file as it is made, never whole in memory.
    return DocumentFile::save(path, [&](const DocumentFile::Writer& write) {
        return PsdFileFormat::write(root, [&write](QByteArray& bytes) {
            const Status written = write(bytes);
            // Clearing after each hand-off lets the format keep filling the same buffer from
            // empty.
            bytes.clear();
            return written;
        }, options);
    });
}

QString PsdExport::formatNote(const TSImage& root, const QString& path)
{
    // Options are left empty so that only the document's size counts. No note is needed when the
    // name already ends in .psb.
    if (namesLargeDocument(path) || !PsdFileFormat::isLarge(root, {})) return {};
    return QCoreApplication::translate("PsdExport",
        "the document is %1 × %2 px, more than the %3 px each way a PSD file holds: \"%4\" is written in the "
        "large document format (PSB), which some editors (GIMP 2.10) do not open; a name ending in .psb suits "
        "editors that go by the name")
        .arg(root.width()).arg(root.height()).arg(PsdFileFormat::maxDimension).arg(path);
}

QString PsdExport::notCreatedMessage(const QString& path)
{
    return QCoreApplication::translate("PsdExport", "\"%1\" could not be created.").arg(path);
}
