/*
 * Turns a page command's arguments into PageOptions: addresses, the output file, the viewport and
 * scroll limits, page setup such as cookies and colour scheme, and what runs after load.
 * PageOptionsParser registers every option once in its constructor. parse() fills the options in a
 * fixed order and returns the first problem as a message, or nothing when all is well.
 * parseCookie() and parsePageURL() check single values the same way: an error message back, the
 * parsed value through a reference.
 */
#include "cli/PageOptions.h"

#include "model/DeviceSizes.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Largest width or height accepted for the viewport, in pixels.
constexpr int kMaxSide = 16384;

// Empty or non-numeric text, zero, negatives and anything over kMaxSide give no value: "0" and
// "16385" fail, "1280" gives 1280.
std::optional<int> parseSide(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || value > kMaxSide) return std::nullopt;
    return value;
}

} // namespace

QUrl urlForArgument(const QString& argument)
{
    // Text with "://" is taken as an address as typed. Anything else is a file path made absolute
    // against the current directory, so "page.html" becomes a file URL of that file there.
    if (argument.contains(QLatin1String("://"))) return QUrl(argument);
    return QUrl::fromLocalFile(QFileInfo(argument).absoluteFilePath());
}

std::optional<QString> parsePageURL(const QString& argument, QUrl& url)
{
    // url is set even when an error is returned.
    url = urlForArgument(argument);
    if (!url.isValid()) return QStringLiteral("not a usable address: %1").arg(argument);
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("file") && scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QStringLiteral("unsupported address scheme: %1").arg(scheme);
    return std::nullopt;
}

PageOptionsParser::PageOptionsParser()
    : output_({QStringLiteral("o"), QStringLiteral("output")}, QString(), QStringLiteral("file")),
      width_(QStringLiteral("width"), QString(), QStringLiteral("n")),
      height_(QStringLiteral("height"), QString(), QStringLiteral("n")),
      size_(QStringLiteral("size"), QString(), QStringLiteral("device")),
      scale_(QStringLiteral("scale"), QString(), QStringLiteral("s")),
      browser_(QStringLiteral("browser"), QString(), QStringLiteral("path")),
      noScroll_(QStringLiteral("no-scroll")),
      maxHeight_(QStringLiteral("max-height"), QString(), QStringLiteral("px")),
      scrollTime_(QStringLiteral("scroll-time"), QString(), QStringLiteral("s")),
      timings_(QStringLiteral("timings")),
      cookie_(QStringLiteral("cookie"), QString(), QStringLiteral("cookie")),
      userAgent_(QStringLiteral("user-agent"), QString(), QStringLiteral("text")),
      colorScheme_(QStringLiteral("color-scheme"), QString(), QStringLiteral("scheme")),
      reducedMotion_(QStringLiteral("reduced-motion")),
      failHttp_(QStringLiteral("fail-http")),
      style_(QStringLiteral("style"), QString(), QStringLiteral("css")),
      styleFile_(QStringLiteral("style-file"), QString(), QStringLiteral("file")),
      script_(QStringLiteral("script"), QString(), QStringLiteral("js")),
      scriptFile_(QStringLiteral("script-file"), QString(), QStringLiteral("file")),
      waitForJs_(QStringLiteral("wait-for-js"), QString(), QStringLiteral("expression")),
      delay_(QStringLiteral("delay"), QString(), QStringLiteral("s"))
{
    // Lets "-width 800" act as "--width 800".
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser_.addOptions({output_, width_, height_, size_, scale_, browser_, noScroll_, maxHeight_, scrollTime_, timings_, cookie_,
                        userAgent_, colorScheme_, reducedMotion_, failHttp_, style_, styleFile_, script_, scriptFile_,
                        waitForJs_, delay_});
}

std::optional<QString> PageOptionsParser::parse(const QStringList& arguments, PageOptions& options)
{
    // QCommandLineParser takes the first element as the program's name, so one is put in front.
    if (!parser_.parse(QStringList{QStringLiteral("tessary")} + arguments)) return parser_.errorText();
    const QStringList positional = parser_.positionalArguments();
    // When manyPages_ is set, any count of addresses passes here.
    if (!manyPages_ && positional.size() != 1) return QStringLiteral("expected one address or file, got %1").arg(positional.size());
    // -o is required, and "-o ''" counts as missing.
    if (!parser_.isSet(output_) || parser_.value(output_).isEmpty()) return QStringLiteral("missing -o FILE");
    options.urls.clear();
    for (const QString& argument : positional) {
        QUrl url;
        // The first bad address ends the parse; options.urls then holds the addresses before it.
        if (auto error = parsePageURL(argument, url)) return error;
        options.urls << url;
    }
    options.url = options.urls.value(0);
    options.output = parser_.value(output_);

    // A device's size first: --width and --height then replace either side.
    if (parser_.isSet(size_)) {
        // Unknown device names give null.
        const DeviceSize* device = deviceSizeNamed(parser_.value(size_).toStdString());
        if (!device) return QStringLiteral("--size must be phone, tablet, laptop or desktop");
        options.capture.viewport.width = device->width;
        options.capture.viewport.height = device->height;
    }
    options.widths.clear();
    if (parser_.isSet(width_)) {
        const QStringList widths = parser_.value(width_).split(QLatin1Char(','));
        // A list of widths such as "375,768" is taken only where manyWidths_ is set. Each width is
        // trimmed and checked: "375,375" is refused as a repeat, and "375," fails on its empty
        // piece. The viewport takes the first width.
        if (widths.size() > 1 && !manyWidths_) return QStringLiteral("--width takes one width here");
        for (const QString& width : widths) {
            const auto w = parseSide(width.trimmed());
            if (!w) return QStringLiteral("--width must be a whole number from 1 to %1, or several separated by commas").arg(kMaxSide);
            if (options.widths.contains(*w)) return QStringLiteral("--width names %1 twice").arg(*w);
            options.widths << *w;
        }
        options.capture.viewport.width = options.widths.first();
    } else {
        // Without --width the list holds the one viewport width, from --size or the default, so it
        // is never empty.
        options.widths << int(options.capture.viewport.width);
    }
    if (parser_.isSet(height_)) {
        if (parser_.value(height_) == QLatin1String("full")) {
            // "full" keeps the viewport height and only sets fullHeight.
            options.capture.fullHeight = true;
        } else {
            const auto h = parseSide(parser_.value(height_));
            if (!h) return QStringLiteral("--height must be full or a whole number from 1 to %1").arg(kMaxSide);
            options.capture.viewport.height = *h;
        }
    }
    if (parser_.isSet(scale_)) {
        const QString s = parser_.value(scale_);
        // Compared as text, so "2.0" or "1.5" is refused.
        if (s != QLatin1String("1") && s != QLatin1String("2")) return QStringLiteral("--scale must be 1 or 2");
        options.capture.scale = s.toDouble();
    }
    // Scrolling through is on unless --no-scroll is given.
    options.capture.scrollThrough = !parser_.isSet(noScroll_);
    if (parser_.isSet(maxHeight_)) {
        bool ok = false;
        const int height = parser_.value(maxHeight_).toInt(&ok);
        if (!ok || height < 1 || height > 1000000) return QStringLiteral("--max-height must be a whole number from 1 to 1000000");
        options.capture.scrollMaxHeight = height;
    }
    if (parser_.isSet(scrollTime_)) {
        bool ok = false;
        const int seconds = parser_.value(scrollTime_).toInt(&ok);
        // Whole seconds only: "1.5" fails toInt.
        if (!ok || seconds < 1 || seconds > 3600) return QStringLiteral("--scroll-time must be 1 to 3600 seconds");
        options.capture.scrollTimeLimit = std::chrono::seconds(seconds);
    }
    // Empty when --browser is not given.
    options.browser = parser_.value(browser_);
    options.timings = parser_.isSet(timings_);

    PageSetup& setup = options.capture.setup;
    // values() returns every --cookie given, so the option may be repeated; the first bad one ends
    // the parse.
    for (const QString& text : parser_.values(cookie_)) {
        BrowserCookie cookie;
        if (auto error = parseCookie(text, cookie)) return *error;
        setup.cookies << cookie;
    }
    if (parser_.isSet(userAgent_)) {
        setup.userAgent = parser_.value(userAgent_).trimmed();
        // The value is trimmed first, so a blank one is refused, as is one with line breaks.
        if (setup.userAgent.isEmpty() || setup.userAgent.contains(QLatin1Char('\n')) || setup.userAgent.contains(QLatin1Char('\r')))
            return QStringLiteral("--user-agent must be one line of text");
    }
    if (parser_.isSet(colorScheme_)) {
        const QString scheme = parser_.value(colorScheme_);
        if (scheme == QLatin1String("light")) setup.colorScheme = PageSetup::ColorScheme::Light;
        else if (scheme == QLatin1String("dark")) setup.colorScheme = PageSetup::ColorScheme::Dark;
        else return QStringLiteral("--color-scheme must be light or dark");
    }
    setup.reducedMotion = parser_.isSet(reducedMotion_);
    options.capture.failOnHttpError = parser_.isSet(failHttp_);

    // What is done once the page has loaded: text given, or a file's.
    CaptureOptions::AfterLoad& after = options.capture.afterLoad;
    // Shared by --style/--style-file and --script/--script-file. Giving both forms is refused, and
    // a file's contents, read as UTF-8, fill the same field the text would.
    const auto textOrFile = [this](const QCommandLineOption& text, const QCommandLineOption& file, QString& into) -> std::optional<QString> {
        if (parser_.isSet(text) && parser_.isSet(file))
            return QStringLiteral("--%1 and --%2 cannot be given together").arg(text.names().first(), file.names().first());
        if (parser_.isSet(text)) into = parser_.value(text);
        if (!parser_.isSet(file)) return std::nullopt;
        QFile read(parser_.value(file));
        if (!read.open(QIODevice::ReadOnly))
            return QStringLiteral("--%1: cannot read %2: %3").arg(file.names().first(), read.fileName(), read.errorString());
        into = QString::fromUtf8(read.readAll());
        return std::nullopt;
    };
    if (auto error = textOrFile(style_, styleFile_, after.style)) return error;
    if (auto error = textOrFile(script_, scriptFile_, after.script)) return error;
    // value() is empty when the option is absent, so waitForScript is empty then; an option given
    // but blank is refused.
    after.waitForScript = parser_.value(waitForJs_).trimmed();
    if (parser_.isSet(waitForJs_) && after.waitForScript.isEmpty()) return QStringLiteral("--wait-for-js needs an expression");
    if (parser_.isSet(delay_)) {
        bool ok = false;
        const double seconds = parser_.value(delay_).toDouble(&ok);
        if (!ok || seconds < 0 || seconds > 600) return QStringLiteral("--delay must be a number of seconds from 0 to 600");
        // Fractional seconds become whole milliseconds, truncated: 1.5 gives 1500 ms, 0.0004 gives
        // 0.
        after.delay = std::chrono::milliseconds(qint64(seconds * 1000));
    }
    return std::nullopt;
}

std::optional<QString> parseCookie(const QString& text, BrowserCookie& cookie)
{
    const auto malformed = [&text](const QString& why) {
        return QStringLiteral("--cookie '%1': %2 (expected 'name=value; Domain=example.com; Path=/')").arg(text, why);
    };
    // The first ';'-separated part is name=value and the rest are attributes: "sid=abc;
    // Domain=example.com; Path=/; Secure" gives name sid, value abc, that domain, path / and
    // secure.
    const QStringList parts = text.split(QLatin1Char(';'));
    const QString pair = parts.first().trimmed();
    const qsizetype equals = pair.indexOf(QLatin1Char('='));
    // No '=' gives -1 and "=abc" gives 0; both are refused, as the name would be missing.
    if (equals <= 0) return malformed(QStringLiteral("no name=value"));
    cookie.name = pair.left(equals).trimmed();
    cookie.value = pair.mid(equals + 1).trimmed();
    // The name must be printable ASCII without commas. The value must be too, and also without
    // quotes or backslashes, but it may be empty, as in "sid=".
    for (const QChar c : cookie.name)
        if (c.isSpace() || c == QLatin1Char(',') || c.unicode() < 0x21 || c.unicode() > 0x7e) return malformed(QStringLiteral("the name may not hold %1").arg(c));
    for (const QChar c : cookie.value)
        if (c.isSpace() || c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\\') || c.unicode() < 0x21 ||
            c.unicode() > 0x7e)
            return malformed(QStringLiteral("the value may not hold spaces, commas, quotes or backslashes"));
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString attribute = parts[i].trimmed();
        // Empty parts are skipped, so a trailing ';' is accepted.
        if (attribute.isEmpty()) continue;
        const qsizetype at = attribute.indexOf(QLatin1Char('='));
        // Attribute names are compared case-insensitively.
        const QString key = (at < 0 ? attribute : attribute.left(at)).trimmed().toLower();
        const QString value = at < 0 ? QString() : attribute.mid(at + 1).trimmed();
        // Domain needs a value, Path must start with '/', and Secure and HttpOnly must have no
        // '='. Anything else, such as "Max-Age=60" or "Secure=1", is refused.
        if (key == QLatin1String("domain") && !value.isEmpty()) cookie.domain = value;
        else if (key == QLatin1String("path") && value.startsWith(QLatin1Char('/'))) cookie.path = value;
        else if (key == QLatin1String("secure") && at < 0) cookie.secure = true;
        else if (key == QLatin1String("httponly") && at < 0) cookie.httpOnly = true;
        else return malformed(QStringLiteral("unknown or incomplete attribute %1").arg(attribute));
    }
    return std::nullopt;
}
