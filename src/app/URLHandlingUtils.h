#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QMimeData;

// Turns what the user hands over (opened files and folders, dropped or pasted
// URLs and text) into the one URL to load.
// An empty QUrl stands for "none".
class URLHandlingUtils {
public:
    // File URLs of the paths that exist, in order; folders end in a slash.
    static QList<QUrl> URLArrayForArrayOfExistingFiles(const QStringList& paths);
    // The main URL of the URLs and http/file strings a drop or the clipboard carries.
    static QUrl mainURLForPasteboard(const QMimeData* data);
    // One URL: itself; several: the first page named "index", else the first
    // page. Files must exist; a folder gives its "index.html" entry.
    static QUrl mainURLForArray(const QList<QUrl>& urls);
    // Address-field text that names an existing file or folder, as an
    // absolute path ("/...") or one in the home folder ("~/..."): the URL a
    // drop of that file or folder opens (empty when it opens nothing, such as
    // a folder without an index page). No value when the text is no such path.
    static std::optional<QUrl> mainURLForTypedPath(const QString& text);

private:
    static QUrl candidateOf(const QList<QUrl>& urls);
    static QUrl indexPageInFolder(const QUrl& folder);
};
