#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QMimeData;

// Turns what the user hands over (opened files and folders, dropped or pasted
// URLs and text, a path typed in the address field) into the one URL to load.
// An empty QUrl stands for "none".
namespace UrlToOpen {

// File URLs of the paths that exist, in order; folders end in a slash.
QList<QUrl> existingFileUrls(const QStringList& paths);
// One URL: itself; several: the first page named "index", else the first
// page. Files must exist; a folder gives its "index.html" entry.
QUrl fromUrls(const QList<QUrl>& urls);
// The URL to open of the URLs and http/file strings a drop or the clipboard carries.
QUrl fromMimeData(const QMimeData* data);
// Address-field text that names an existing file or folder, as an
// absolute path ("/...") or one in the home folder ("~/..."): the URL a
// drop of that file or folder opens (empty when it opens nothing, such as
// a folder without an index page). No value when the text is no such path.
std::optional<QUrl> fromTypedPath(const QString& text);

} // namespace UrlToOpen
