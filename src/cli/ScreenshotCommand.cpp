#include "cli/ScreenshotCommand.h"

#include "engine/Browser.h"
#include "cli/PageOptions.h"
#include "capture/PageSettling.h"
#include "engine/PngCodec.h"
#include "engine/WebView.h"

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

constexpr auto kLoadBound = std::chrono::seconds(60);

int fail(const QString& message)
{
    return failure(kName, message);
}

int screenshot(const PageOptions& options)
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
    // Web fonts, and images the browser loads only when scrolled near.
    waitForPageToSettle(view);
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
    if (printedHelp(arguments, kUsage)) return 0;
    PageOptions options;
    if (auto error = PageOptionsParser().parse(arguments, options)) return usageError(kName, kUsage, *error);
    return screenshot(options);
}
