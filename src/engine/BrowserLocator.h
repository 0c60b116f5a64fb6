#pragma once

#include "model/Result.h"

#include <QString>
#include <QStringList>

// Which browser program to start and how.
struct BrowserProgram {
    QString path;
    // A full browser needs --headless; the headless shell is headless anyway.
    bool needsHeadlessSwitch = false;
};

// Finds the browser: an explicit path (--browser), else TESSARY_BROWSER, else
// the headless shell of Debian's chromium-headless-shell package, else
// chromium-headless-shell or chromium on the PATH.
class BrowserLocator {
public:
    // The system's own places and PATH.
    BrowserLocator();
    // Chosen places, for tests: package paths tried first, then the folders of `searchPath`.
    BrowserLocator(QStringList packagePaths, QString searchPath);

    Result<BrowserProgram> locate(const QString& requested) const;

    static QString installHint();

private:
    QString findOnPath(const QString& name) const;
    static BrowserProgram programAt(const QString& path);

    QStringList packagePaths_;
    QString searchPath_;
};
