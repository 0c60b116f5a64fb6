#pragma once

#include <QList>
#include <QString>

// A cookie the browser gets before a page loads: name and value, and where it
// belongs (no domain: the page's own host).
struct BrowserCookie {
    QString name;
    QString value;
    QString domain;
    QString path;
    bool secure = false;
    bool httpOnly = false;
};

// How a page is shown before it loads, beside its size: the user's colour
// scheme and motion preferences as media queries see them, the user agent,
// and the cookies it is sent.
struct PageSetup {
    enum class ColorScheme { AsTheBrowser, Light, Dark };
    ColorScheme colorScheme = ColorScheme::AsTheBrowser;
    bool reducedMotion = false;
    // Empty: the browser's own with the application's name.
    QString userAgent;
    QList<BrowserCookie> cookies;
};
