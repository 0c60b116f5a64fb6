#pragma once

#include "capture/CaptureOptions.h"

#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The options every page command shares: which page, where to write, how
// to capture it (viewport, height and scale here; a command may set more),
// and which browser to run. --size names a device's viewport (phone, tablet,
// laptop, desktop); --width and --height given with it replace its sides.
struct PageOptions {
    QUrl url;
    // Every page named, in order (only `url` unless the parser takes many).
    QList<QUrl> urls;
    // Every width of --width 375,768,1280 (one, the viewport's, unless the
    // parser takes several).
    QList<int> widths;
    QString output;
    CaptureOptions capture;
    QString browser;
    // The pages are captured in layers, not only rendered as one image.
    bool layers = true;
    // --timings: where the time went, phase by phase, on standard error.
    bool timings = false;
};

// The help lines of the options that set up the page (colour scheme, user
// agent, cookies, steps after loading, error statuses), the same for every
// page command: a string literal, joined into each command's usage text.
#define TESSARY_PAGE_SETUP_HELP \
    "  --color-scheme S  light or dark: the page as a user who prefers it sees it (prefers-color-scheme)\n" \
    "  --reduced-motion  the page as a user who asks for less motion sees it (prefers-reduced-motion)\n" \
    "  --user-agent TEXT the user agent the page is loaded with (default: the browser's own)\n" \
    "  --cookie COOKIE   a cookie the page is sent, 'name=value; Domain=example.com; Path=/' (repeatable;\n" \
    "                    without Domain it belongs to the page's host), e.g. --cookie 'session=abc123'\n" \
    "  --style CSS       a style sheet added once the page has loaded, e.g. --style '.ad { display: none }'\n" \
    "  --style-file FILE the same from a file\n" \
    "  --script JS       a script run once the page has loaded, before it settles (an exception fails)\n" \
    "  --script-file FILE the same from a file\n" \
    "  --wait-for-js EXPR wait until the expression is true (at most the load timeout),\n" \
    "                    e.g. --wait-for-js 'document.querySelector(\".chart svg\")'\n" \
    "  --delay S         wait this many more seconds before capturing (default 0)\n" \
    "  --fail-http       a page the server answers with an error (4xx, 5xx) fails, nothing written;\n" \
    "                    otherwise it is captured with a warning (\"the server answered 404 Not Found\")\n"

// Parses the shared options (after `parser` has been given any options of
// the command's own); an error message when the arguments are not usable.
class PageOptionsParser {
public:
    PageOptionsParser();
    QCommandLineParser& parser() { return parser_; }
    // Takes any number of addresses (none too) instead of exactly one.
    void setManyPages(bool many) { manyPages_ = many; }
    // Takes a list of widths ("--width 375,768,1280").
    void setManyWidths(bool many) { manyWidths_ = many; }
    std::optional<QString> parse(const QStringList& arguments, PageOptions& options);

private:
    QCommandLineParser parser_;
    QCommandLineOption output_;
    QCommandLineOption width_;
    QCommandLineOption height_;
    QCommandLineOption size_;
    QCommandLineOption scale_;
    QCommandLineOption browser_;
    QCommandLineOption noScroll_;
    QCommandLineOption maxHeight_;
    QCommandLineOption scrollTime_;
    QCommandLineOption timings_;
    QCommandLineOption cookie_;
    QCommandLineOption userAgent_;
    QCommandLineOption colorScheme_;
    QCommandLineOption reducedMotion_;
    QCommandLineOption failHttp_;
    QCommandLineOption style_;
    QCommandLineOption styleFile_;
    QCommandLineOption script_;
    QCommandLineOption scriptFile_;
    QCommandLineOption waitForJs_;
    QCommandLineOption delay_;
    bool manyPages_ = false;
    bool manyWidths_ = false;
};

// "name=value; Domain=example.com; Path=/; Secure; HttpOnly" into `cookie`;
// an error message naming the option when it is not one.
std::optional<QString> parseCookie(const QString& text, BrowserCookie& cookie);

// A text with a scheme ("://") is an address; anything else a file path.
QUrl urlForArgument(const QString& argument);
// urlForArgument into `url`; an error message unless it is a valid file,
// http or https address.
std::optional<QString> parsePageURL(const QString& argument, QUrl& url);
