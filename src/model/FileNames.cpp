/*
 * Derives file names for page documents. proposedFileName picks the title, the host or "page",
 * then passes the choice through sanitizeFilename and truncateString. freeName appends numbers
 * until the caller's test reports a name as free.
 */
#include "model/FileNames.h"

#include <QTextBoundaryFinder>
#include <QUrl>

namespace FileNames {

QString proposedFileName(const std::optional<QString>& title, const QString& mainFrameURL)
{
    const QUrl url(mainFrameURL);
    const bool hasURL = !mainFrameURL.isEmpty() && url.isValid();
    std::optional<QString> candidate;
    // A title of one or two characters gives way to the host when the address parses. With no
    // usable address, a short title goes on and is then replaced by "page".
    if (title && (title->length() > 2 || !hasURL))
        candidate = *title;
    else if (hasURL)
        candidate = url.host();
    // The length is judged before unsafe characters are removed.
    const QString page = QStringLiteral("page");
    const QString name = candidate && candidate->length() > 2 ? *candidate : page;
    const QString cleaned = truncateString(sanitizeFilename(name), 50);
    // A name made only of unsafe characters would leave a bare extension.
    return cleaned.isEmpty() ? page : cleaned;
}

QString sanitizeFilename(const QString& name)
{
    static const QString removed = QStringLiteral("/\\?%*|\"'<>:.");
    QString result;
    result.reserve(name.size());
    for (QChar c : name)
        if (!removed.contains(c)) result.append(c);
    return result;
}

QString truncateString(const QString& string, int length)
{
    if (length < 0 || length >= string.size()) return string;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, string);
    graphemes.setPosition(length);
    // A cut inside a grapheme moves forward to the next boundary, so the result can be longer than
    // length. A position of -1 means no boundary was found, and the whole string is kept.
    if (!graphemes.isAtBoundary()) graphemes.toNextBoundary();
    const qsizetype end = graphemes.position() < 0 ? string.size() : graphemes.position();
    return string.left(end);
}

QString freeName(const QString& base, const QString& extension, const std::function<bool(const QString&)>& taken)
{
    QString name = base + extension;
    // If taken says yes to "Report.psd" and "Report 2.psd", the result is "Report 3.psd".
    for (int number = 2; taken(name); ++number) name = QStringLiteral("%1 %2%3").arg(base).arg(number).arg(extension);
    return name;
}

} // namespace FileNames
