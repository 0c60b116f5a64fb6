/*
 * Reduces opened paths, dropped or pasted data, and typed paths to one URL to load. All three
 * routes end in fromUrls, which picks a candidate, passes http and https through, requires a local
 * file to exist, and replaces a folder with the index page found inside it. An empty QUrl means
 * there is nothing to open.
 */
#include "app/UrlToOpen.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>

#include <algorithm>

namespace {

bool isPage(const QUrl& url)
{
    // Case-insensitive: "a.HTML", "b.htm" and "c.shtml" all count as pages.
    return QFileInfo(url.path()).suffix().toLower().contains(QLatin1String("htm"));
}

void addOnce(QList<QUrl>& urls, const QUrl& url)
{
    // Invalid, empty and repeated URLs are skipped; the first occurrence keeps its place.
    if (url.isValid() && !url.isEmpty() && !urls.contains(url)) urls.append(url);
}

QUrl candidateOf(const QList<QUrl>& urls)
{
    // A single URL is returned even when it is not a page. Otherwise only pages count: [a.css,
    // home.html, Index.htm] gives Index.htm, [a.css, home.html] gives home.html, and an empty list
    // gives an empty URL.
    if (urls.size() == 1) return urls.first();
    QUrl fallback, preferred;
    for (const QUrl& url : urls) {
        if (!isPage(url)) continue;
        if (fallback.isEmpty()) fallback = url;
        if (preferred.isEmpty() && url.fileName().toLower().contains(QLatin1String("index"))) preferred = url;
    }
    return preferred.isEmpty() ? fallback : preferred;
}

QUrl indexPageInFolder(const QUrl& folder)
{
    // Unsorted: the order in which the file system lists the entries.
    const QStringList entries = QDir(folder.toLocalFile()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    const auto match = std::find_if(entries.begin(), entries.end(), [](const QString& name) {
        return name.toLower().contains(QLatin1String("index.html"));
    });
    if (match == entries.end()) return {};
    // The entry name is parsed strictly as a URL. One that fails to parse, or that reads as
    // absolute, yields no page.
    const QUrl relative(*match, QUrl::StrictMode);
    if (!relative.isValid() || !relative.isRelative()) return {};
    QUrl base = folder;
    if (!base.path().endsWith(QLatin1Char('/'))) base.setPath(base.path() + QLatin1Char('/'));
    return base.resolved(relative);
}

} // namespace

QList<QUrl> UrlToOpen::existingFileUrls(const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.exists()) continue;
        QString absolute = info.absoluteFilePath();
        // A folder gets a trailing slash, which marks it as a folder in the resulting URL.
        if (info.isDir() && !absolute.endsWith(QLatin1Char('/'))) absolute += QLatin1Char('/');
        urls.append(QUrl::fromLocalFile(absolute));
    }
    return urls;
}

QUrl UrlToOpen::fromMimeData(const QMimeData* data)
{
    if (!data) return {};
    QList<QUrl> urls;
    if (data->hasUrls())
        for (const QUrl& url : data->urls()) addOnce(urls, url);
    if (data->hasText()) {
        const QString text = data->text();
        const QString lower = text.toLower();
        // Text counts only when it starts with "http" or "file" in any case. It is added after the
        // carried URLs, so for a single item it is the candidate only when no URLs were carried.
        if (lower.startsWith(QLatin1String("http")) || lower.startsWith(QLatin1String("file")))
            addOnce(urls, QUrl(text, QUrl::StrictMode));
    }
    return fromUrls(urls);
}

QUrl UrlToOpen::fromUrls(const QList<QUrl>& urls)
{
    const QUrl candidate = candidateOf(urls);
    if (candidate.isEmpty()) return {};
    // Any scheme starting with "http", such as "https", is returned without further checks.
    if (candidate.scheme().toLower().startsWith(QLatin1String("http"))) return candidate;
    if (!candidate.isLocalFile()) return {};
    const QFileInfo info(candidate.toLocalFile());
    if (!info.exists()) return {};
    if (!info.isDir()) return candidate;
    return indexPageInFolder(candidate);
}

std::optional<QUrl> UrlToOpen::fromTypedPath(const QString& text)
{
    QString path;
    if (text.startsWith(QLatin1Char('/')))
        path = text;
    else if (text.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + text.mid(1);
    else
        return std::nullopt;
    // A path that does not exist gives no value. An existing one always gives a value, which is
    // empty when fromUrls finds nothing to open.
    if (!QFileInfo::exists(path)) return std::nullopt;
    return fromUrls(existingFileUrls({path}));
}
