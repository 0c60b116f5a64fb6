/*
 * Chooses the browser binary. An explicit request, else TESSARY_BROWSER, wins and fails outright
 * when unusable, with no fallback. Otherwise the package paths are tried, then
 * chromium-headless-shell and chromium on the search path. programAt decides from the file name
 * whether --headless must be passed.
 */
#include "engine/BrowserLocator.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// Debian's /usr/bin/chromium-headless-shell is a shell script that starts
// this binary without exec; starting the binary itself keeps the browser our
// direct child.
const char* const kPackageBinary = "/usr/lib/chromium/chromium-headless-shell";

} // namespace

BrowserLocator::BrowserLocator()
    : BrowserLocator({QString::fromLatin1(kPackageBinary)}, qEnvironmentVariable("PATH"))
{
}

BrowserLocator::BrowserLocator(QStringList packagePaths, QString searchPath)
    : packagePaths_(std::move(packagePaths)), searchPath_(std::move(searchPath))
{
}

QString BrowserLocator::installHint()
{
    return QStringLiteral("no browser found: install the Debian package chromium-headless-shell "
                          "(apt-get install chromium-headless-shell), or name a browser with --browser PATH or TESSARY_BROWSER");
}

BrowserProgram BrowserLocator::programAt(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // Example: /usr/bin/chromium gives needsHeadlessSwitch true, and a name containing
    // headless-shell or headless_shell gives false.
    const bool shell = name.contains(QLatin1String("headless-shell")) || name.contains(QLatin1String("headless_shell"));
    return BrowserProgram{path, !shell};
}

QString BrowserLocator::findOnPath(const QString& name) const
{
    // Empty PATH entries are skipped, so "::" never searches the current folder.
    for (const QString& dir : searchPath_.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString candidate = QDir(dir).filePath(name);
        if (isExecutableFile(candidate)) return candidate;
    }
    return {};
}

Result<BrowserProgram> BrowserLocator::locate(const QString& requested) const
{
    const QString chosen = !requested.isEmpty() ? requested : qEnvironmentVariable("TESSARY_BROWSER");
    if (!chosen.isEmpty()) {
        // A name with a slash is used as a path as it stands, relative or absolute; a bare name
        // such as "chromium" is looked up on the search path.
        const QString path = chosen.contains(QLatin1Char('/')) ? chosen : findOnPath(chosen);
        if (path.isEmpty() || !isExecutableFile(path))
            return Error::engine(QStringLiteral("browser not found: %1 is not an executable file").arg(chosen));
        return programAt(path);
    }
    for (const QString& path : packagePaths_)
        if (isExecutableFile(path)) return programAt(path);
    // The headless shell is preferred to the full browser when both are on the path.
    for (const char* name : {"chromium-headless-shell", "chromium"}) {
        const QString path = findOnPath(QLatin1String(name));
        if (!path.isEmpty()) return programAt(path);
    }
    return Error::engine(installHint());
}
