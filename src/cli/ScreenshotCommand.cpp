#include "ScreenshotCommand.h"

#include "Browser.h"
#include "PngCodec.h"
#include "WebView.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <cstdio>
#include <optional>

namespace {

const char* const kName = "screenshot";
const char* const kUsage =
    "Usage: tessary screenshot <url|file> -o page.png [--width 1024] [--height 768|full] [--scale 1|2] [--browser PATH]\n"
    "\n"
    "Loads a page and writes a PNG of it. Unpainted parts of the page stay transparent.\n"
    "\n"
    "  <url|file>        an address with a scheme (http://, https://, file://) or a file path\n"
    "  -o, --output FILE the PNG file to write\n"
    "  --width N         viewport width in CSS pixels (default 1024)\n"
    "  --height N|full   viewport height (default 768), or full for the whole page\n"
    "  --scale 1|2       pixels per CSS pixel (default 1)\n"
    "  --browser PATH    the Chromium to run (default: TESSARY_BROWSER, else chromium-headless-shell)\n";

constexpr int kMaxSide = 16384;
constexpr auto kLoadBound = std::chrono::seconds(60);

struct Options {
    QUrl url;
    QString output;
    int width = 1024;
    int height = 768;
    bool fullHeight = false;
    double scale = 1;
    QString browser;
};

int usageError(const QString& message)
{
    printError(kName, message);
    std::fprintf(stderr, "\n%s", kUsage);
    return 2;
}

std::optional<int> parseSide(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || value > kMaxSide) return std::nullopt;
    return value;
}

// A text with a scheme ("://") is an address; anything else is a file path.
QUrl urlForArgument(const QString& argument)
{
    if (argument.contains(QLatin1String("://"))) return QUrl(argument);
    return QUrl::fromLocalFile(QFileInfo(argument).absoluteFilePath());
}

// Parses the arguments; an error message when they are not usable.
std::optional<QString> parse(const QStringList& arguments, Options& options)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")}, QString(), QStringLiteral("file"));
    const QCommandLineOption width(QStringLiteral("width"), QString(), QStringLiteral("n"));
    const QCommandLineOption height(QStringLiteral("height"), QString(), QStringLiteral("n"));
    const QCommandLineOption scale(QStringLiteral("scale"), QString(), QStringLiteral("s"));
    const QCommandLineOption browser(QStringLiteral("browser"), QString(), QStringLiteral("path"));
    parser.addOptions({output, width, height, scale, browser});
    if (!parser.parse(QStringList{QStringLiteral("tessary")} + arguments)) return parser.errorText();

    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1) return QStringLiteral("expected one address or file, got %1").arg(positional.size());
    if (!parser.isSet(output) || parser.value(output).isEmpty()) return QStringLiteral("missing -o FILE");
    options.url = urlForArgument(positional.first());
    if (!options.url.isValid()) return QStringLiteral("not a usable address: %1").arg(positional.first());
    const QString scheme = options.url.scheme();
    if (scheme != QLatin1String("file") && scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QStringLiteral("unsupported address scheme: %1").arg(scheme);
    options.output = parser.value(output);

    if (parser.isSet(width)) {
        const auto w = parseSide(parser.value(width));
        if (!w) return QStringLiteral("--width must be a whole number from 1 to %1").arg(kMaxSide);
        options.width = *w;
    }
    if (parser.isSet(height)) {
        if (parser.value(height) == QLatin1String("full")) {
            options.fullHeight = true;
        } else {
            const auto h = parseSide(parser.value(height));
            if (!h) return QStringLiteral("--height must be full or a whole number from 1 to %1").arg(kMaxSide);
            options.height = *h;
        }
    }
    if (parser.isSet(scale)) {
        const QString s = parser.value(scale);
        if (s != QLatin1String("1") && s != QLatin1String("2")) return QStringLiteral("--scale must be 1 or 2");
        options.scale = s.toDouble();
    }
    options.browser = parser.value(browser);
    return std::nullopt;
}

int fail(const QString& message)
{
    printError(kName, message);
    return 1;
}

int screenshot(const Options& options)
{
    // Opened first, so that an unwritable place fails before the browser starts.
    QSaveFile file(options.output);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1: %2").arg(options.output, file.errorString()));

    BrowserOptions browserOptions;
    browserOptions.program = options.browser;
    auto browser = Browser::launch(browserOptions);
    if (!browser) return fail(browser.message());
    auto page = (*browser)->newPage();
    if (!page) return fail(page.message());
    WebView& view = **page;

    if (Status s = view.setFrameSize({double(options.width), double(options.height)}); !s) return fail(s.message());
    if (Status s = view.loadAndWait(options.url, kLoadBound); !s)
        return fail(QStringLiteral("could not load %1: %2").arg(options.url.toString(), s.message()));
    if (Status s = view.disableScrollbars(); !s) return fail(s.message());

    Rect rect{0, 0, double(options.width), double(options.height)};
    if (options.fullHeight) {
        auto size = view.documentSize();
        if (!size) return fail(size.message());
        rect.height = size->height;
    }
    auto image = view.imageForRect(rect, false, options.scale);
    if (!image) return fail(image.message());
    auto png = PngCodec::encode(**image);
    if (!png) return fail(png.message());
    if (file.write(*png) != png->size() || !file.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(options.output, file.errorString()));
    return 0;
}

} // namespace

const Command kScreenshotCommand{kName, "write a PNG of a page", &runScreenshotCommand};

int runScreenshotCommand(const QStringList& arguments)
{
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Options options;
    if (auto error = parse(arguments, options)) return usageError(*error);
    return screenshot(options);
}
