#include "cli/CaptureCommand.h"

#include "cli/CliProgress.h"
#include "cli/Interruption.h"
#include "cli/LoadedPage.h"
#include "cli/PageOptions.h"
#include "psd/PsdExport.h"

#include <cstdio>

namespace {

const char* const kName = "capture";
const char* const kUsage =
    "Usage: tessary capture <url|file> -o page.psd [--width 1024] [--height 768|full] [--scale 1|2]\n"
    "                       [--text-layers] [--shapes] [--max-depth 10|5] [--load-timeout S] [--size-limit MB]\n"
    "                       [--one-at-a-time] [--compress] [--print-tree] [--no-scroll]\n"
    "                       [--max-height PX] [--scroll-time S] [--browser PATH]\n"
    "\n"
    "Loads a page and writes it as a layered PSD: every visible element becomes a layer,\n"
    "nested in groups that follow the page's elements and stacking order.\n"
    "\n"
    "  <url|file>        an address with a scheme (http://, https://, file://) or a file path\n"
    "  -o, --output FILE the PSD file to write\n"
    "  --width N         viewport width in CSS pixels (default 1024)\n"
    "  --height N|full   viewport height (default 768), or full for the whole page\n"
    "  --size DEVICE     a device's viewport: phone 390x844, tablet 768x1024, laptop 1440x900,\n"
    "                    desktop 1920x1080 (--width and --height replace either side)\n"
    "  --scale 1|2       pixels per CSS pixel: 2 lays the page out as a Retina display (default 1)\n"
    "  --no-scroll       with --height full, capture the page without scrolling through it first\n"
    "  --max-height PX   with --height full, stop scrolling a page that keeps growing here (default 30000)\n"
    "  --scroll-time S   with --height full, stop scrolling after this many seconds (default 60)\n"
    "  --text-layers     make text editable text layers (they keep their pixels too)\n"
    "  --shapes          make plain boxes editable shape layers where the shape shows their pixels\n"
    "                    (they keep their pixels too); prints how many became shapes\n"
    "  --max-depth 10|5  deepest group nesting kept (default 10)\n"
    "  --load-timeout S  seconds to wait for the page to load (default 60); a page still waiting\n"
    "                    for some resource then is captured as far as it has come\n"
    "  --size-limit MB   stop adding layers beyond this many MiB of layer pixels (default 300)\n"
    "  --one-at-a-time   render every element with a screenshot of its own (slower, same layers)\n"
    "  --compress        write channels with run-length compression (smaller files)\n"
    "  --print-tree      print the finished layer tree on standard output\n"
    "  --browser PATH    the Chromium to run (default: TESSARY_BROWSER, else chromium-headless-shell)\n"
    "\n"
    "Exit status: 0 written; 1 failed (nothing written); 2 bad arguments;\n"
    "3 written, but the page was too large to capture every layer;\n"
    "130 or 143 interrupted by SIGINT or SIGTERM (nothing written).\n";

struct CommandOptions {
    PageOptions page;
    PsdWriteOptions write;
    bool printTree = false;
};

int fail(const QString& message)
{
    return failure(kName, message);
}

std::optional<QString> parse(const QStringList& arguments, CommandOptions& options)
{
    PageOptionsParser shared;
    const QCommandLineOption textLayers(QStringLiteral("text-layers"));
    const QCommandLineOption shapes(QStringLiteral("shapes"));
    const QCommandLineOption maxDepth(QStringLiteral("max-depth"), QString(), QStringLiteral("n"));
    const QCommandLineOption printTree(QStringLiteral("print-tree"));
    const QCommandLineOption oneAtATime(QStringLiteral("one-at-a-time"));
    const QCommandLineOption sizeLimit(QStringLiteral("size-limit"), QString(), QStringLiteral("mb"));
    const QCommandLineOption loadTimeout(QStringLiteral("load-timeout"), QString(), QStringLiteral("s"));
    const QCommandLineOption compress(QStringLiteral("compress"));
    shared.parser().addOptions({textLayers, shapes, maxDepth, printTree, oneAtATime, sizeLimit, loadTimeout, compress});
    if (auto error = shared.parse(arguments, options.page)) return error;
    CaptureOptions& capture = options.page.capture;
    capture.textLayers = shared.parser().isSet(textLayers);
    capture.shapes = shared.parser().isSet(shapes);
    options.printTree = shared.parser().isSet(printTree);
    options.write.compress = shared.parser().isSet(compress);
    capture.oneAtATime = shared.parser().isSet(oneAtATime);
    if (shared.parser().isSet(loadTimeout)) {
        bool ok = false;
        const int seconds = shared.parser().value(loadTimeout).toInt(&ok);
        if (!ok || seconds < 1 || seconds > 3600) return QStringLiteral("--load-timeout must be 1 to 3600 seconds");
        capture.loadTimeout = std::chrono::seconds(seconds);
    }
    if (shared.parser().isSet(sizeLimit)) {
        bool ok = false;
        const double mb = shared.parser().value(sizeLimit).toDouble(&ok);
        if (!ok || mb < 0 || mb > 1e6) return QStringLiteral("--size-limit must be a number of MiB");
        capture.sizeLimit = int64_t(mb * 1024 * 1024);
    }
    if (shared.parser().isSet(maxDepth)) {
        const QString depth = shared.parser().value(maxDepth);
        if (depth != QLatin1String("5") && depth != QLatin1String("10")) return QStringLiteral("--max-depth must be 5 or 10");
        capture.maxLayerDepth = depth.toInt();
    }
    return std::nullopt;
}

int capture(const CommandOptions& options)
{
    auto page = LoadedPage::open(options.page);
    if (!page) return fail(page.message());
    auto progress = std::make_shared<CliProgress>();
    auto outcome = (*page)->pipeline().captureLayersAndWait(progress);
    progress->finish();
    if (!outcome) return fail(outcome.message());
    if (Interruption::signal()) return fail(QStringLiteral("interrupted"));
    const TSPage& root = *outcome->page;
    if (Status written = PsdExport::write(root, options.page.output, options.write); !written) return fail(written.message());
    if (options.printTree) std::printf("%s\n", qPrintable(root.layerString()));
    if (options.page.capture.shapes)
        std::printf("%d of %d boxes became shape layers\n", outcome->stats.shapeLayers, outcome->stats.boxes);
    if (outcome->sizeLimitReached) {
        std::fputs("This page could not be fully captured with layers.\n", stderr);
        return 3;
    }
    return 0;
}

} // namespace

const Command kCaptureCommand{kName, "write a layered PSD of a page", &runCaptureCommand};

int runCaptureCommand(const QStringList& arguments)
{
    if (printedHelp(arguments, kUsage)) return 0;
    CommandOptions options;
    if (auto error = parse(arguments, options)) return usageError(kName, kUsage, *error);
    return capture(options);
}
