/*
 * Maps the save dialog's format indices to extensions and layer depth, and derives the file to
 * write from the lower-cased suffix of the chosen URL's path.
 */
#include "app/ExportFormat.h"

#include <QFileInfo>

namespace {

const QString kPsd = QStringLiteral("psd");
const QString kPng = QStringLiteral("png");

QString lowerSuffix(const QUrl& file)
{
    return QFileInfo(file.path()).suffix().toLower();
}

} // namespace

QStringList ExportFormat::allowedFileTypes(int index)
{
    // Any index other than Png, including PsdMaximizeCompatibility, prefers psd.
    return index == Png ? QStringList{kPng, kPsd} : QStringList{kPsd, kPng};
}

bool ExportFormat::maximizeCompatibility(int index)
{
    return index == PsdMaximizeCompatibility;
}

int ExportFormat::maxLayerDepth(bool maximizeCompatibility)
{
    return maximizeCompatibility ? 5 : 10;
}

QUrl ExportFormat::fileURLForFormat(const QUrl& chosen, int index)
{
    const QString suffix = lowerSuffix(chosen);
    if (suffix == kPng || suffix == kPsd) return chosen;
    QString path = chosen.path();
    const QFileInfo info(path);
    // The suffix and its dot are cut: "/a/page.jpg" with Png gives "/a/page.png", and "/a/page"
    // with Psd gives "/a/page.psd".
    if (!info.suffix().isEmpty()) path.chop(info.suffix().size() + 1);
    QUrl result = chosen;
    result.setPath(path + QLatin1Char('.') + (index == Png ? kPng : kPsd));
    return result;
}

bool ExportFormat::isPngFile(const QUrl& file)
{
    return lowerSuffix(file) == kPng;
}
