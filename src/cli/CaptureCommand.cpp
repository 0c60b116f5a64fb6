#include "cli/CaptureCommand.h"

#include "engine/Browser.h"
#include "jobs/CaptureJob.h"
#include "cli/CliProgress.h"
#include "cli/PageOptions.h"
#include "capture/PageSettling.h"
#include "psd/PsdFileFormat.h"
#include "engine/WebView.h"

#include <QCoreApplication>
#include <QSaveFile>

#include <cstdio>
#include <mutex>

namespace {

const char* const kName = "capture";
const char* const kUsage =
    "Usage: tessary capture <url|file> -o page.psd [--width 1024] [--height 768|full] [--scale 1|2]\n"
    "                       [--text-layers] [--max-depth 10|5] [--load-timeout S] [--size-limit MB]\n"
    "                       [--one-at-a-time] [--print-tree] [--browser PATH]\n"
    "\n"
    "Loads a page and writes it as a layered PSD: every visible element becomes a layer,\n"
    "nested in groups that follow the page's elements and stacking order.\n"
    "\n"
    "  <url|file>        an address with a scheme (http://, https://, file://) or a file path\n"
    "  -o, --output FILE the PSD file to write\n"
    "  --width N         viewport width in CSS pixels (default 1024)\n"
    "  --height N|full   viewport height (default 768), or full for the whole page\n"
    "  --scale 1|2       pixels per CSS pixel (default 1)\n"
    "  --text-layers     make text editable text layers (they keep their pixels too)\n"
    "  --max-depth 10|5  deepest group nesting kept (default 10)\n"
    "  --load-timeout S  seconds to wait for the page to load (default 60); a page still waiting\n"
    "                    for some resource then is captured as far as it has come\n"
    "  --size-limit MB   stop adding layers beyond this many MiB of layer pixels (default 300)\n"
    "  --one-at-a-time   render every element with a screenshot of its own (slower, same layers)\n"
    "  --print-tree      print the finished layer tree on standard output\n"
    "  --browser PATH    the Chromium to run (default: TESSARY_BROWSER, else chromium-headless-shell)\n"
    "\n"
    "Exit status: 0 written; 1 failed (nothing written); 2 bad arguments;\n"
    "3 written, but the page was too large to capture every layer.\n";

constexpr int kDefaultLoadTimeout = 60;

struct CaptureOptions {
    PageOptions page;
    bool textLayers = false;
    int maxDepth = 10;
    bool printTree = false;
    bool oneAtATime = false;
    int64_t sizeLimit = CaptureJob::defaultSizeLimit;
    int loadTimeout = kDefaultLoadTimeout;
};

int fail(const QString& message)
{
    return failure(kName, message);
}

std::optional<QString> parse(const QStringList& arguments, CaptureOptions& options)
{
    PageOptionsParser shared;
    const QCommandLineOption textLayers(QStringLiteral("text-layers"));
    const QCommandLineOption maxDepth(QStringLiteral("max-depth"), QString(), QStringLiteral("n"));
    const QCommandLineOption printTree(QStringLiteral("print-tree"));
    const QCommandLineOption oneAtATime(QStringLiteral("one-at-a-time"));
    const QCommandLineOption sizeLimit(QStringLiteral("size-limit"), QString(), QStringLiteral("mb"));
    const QCommandLineOption loadTimeout(QStringLiteral("load-timeout"), QString(), QStringLiteral("s"));
    shared.parser().addOptions({textLayers, maxDepth, printTree, oneAtATime, sizeLimit, loadTimeout});
    if (auto error = shared.parse(arguments, options.page)) return error;
    options.textLayers = shared.parser().isSet(textLayers);
    options.printTree = shared.parser().isSet(printTree);
    options.oneAtATime = shared.parser().isSet(oneAtATime);
    if (shared.parser().isSet(loadTimeout)) {
        bool ok = false;
        options.loadTimeout = shared.parser().value(loadTimeout).toInt(&ok);
        if (!ok || options.loadTimeout < 1 || options.loadTimeout > 3600) return QStringLiteral("--load-timeout must be 1 to 3600 seconds");
    }
    if (shared.parser().isSet(sizeLimit)) {
        bool ok = false;
        const double mb = shared.parser().value(sizeLimit).toDouble(&ok);
        if (!ok || mb < 0 || mb > 1e6) return QStringLiteral("--size-limit must be a number of MiB");
        options.sizeLimit = int64_t(mb * 1024 * 1024);
    }
    if (shared.parser().isSet(maxDepth)) {
        const QString depth = shared.parser().value(maxDepth);
        if (depth != QLatin1String("5") && depth != QLatin1String("10")) return QStringLiteral("--max-depth must be 5 or 10");
        options.maxDepth = depth.toInt();
    }
    return std::nullopt;
}

// Whether the page's document has been parsed (its load may still be waiting).
bool hasDocument(WebView& view)
{
    auto state = view.evaluateWebScript(QStringLiteral("document.readyState"));
    return state && state->isValue() && state->toString() != QLatin1String("loading");
}

// What the capture's handlers leave behind, written on worker threads.
struct Outcome {
    std::mutex lock;
    std::optional<QString> error;
    QByteArray document;
    bool noLayers = false;
    bool incomplete = false;
    QString tree;
};

int capture(const CaptureOptions& options)
{
    const PageOptions& page = options.page;
    // Opened first, so that an unwritable place fails before the browser
    // starts; nothing reaches the file's name unless the capture succeeds.
    QSaveFile file(page.output);
    if (!file.open(QIODevice::WriteOnly)) return fail(QStringLiteral("cannot write %1: %2").arg(page.output, file.errorString()));

    BrowserOptions browserOptions;
    browserOptions.program = page.browser;
    // Frames as fast as the browser can make them halve the time of every
    // screenshot; the capture pauses the page's animations, so an idle page
    // costs nothing for it.
    browserOptions.unthrottledFrames = true;
    auto browser = Browser::launch(browserOptions);
    if (!browser) return fail(browser.message());
    auto created = (*browser)->newPage();
    if (!created) return fail(created.message());
    WebView& view = **created;
    if (Status s = view.setFrameSize({double(page.width), double(page.height)}); !s) return fail(s.message());
    if (Status s = view.loadAndWait(page.url, std::chrono::seconds(options.loadTimeout)); !s) {
        // A page still waiting for a slow resource (a stalled script or font
        // host) is captured as far as it has come; a failed load is not.
        if (!view.isLoading() || !hasDocument(view))
            return fail(QStringLiteral("could not load %1: %2").arg(page.url.toString(), s.message()));
        std::fprintf(stderr, "warning: %s; capturing what has loaded\n", qPrintable(s.message()));
    }
    waitForPageToSettle(view);
    Size size{double(page.width), double(page.height)};
    if (page.fullHeight) {
        auto document = view.documentSize();
        if (!document) return fail(document.message());
        size.height = std::floor(document->height);
    }

    auto progress = std::make_shared<CliProgress>();
    auto outcome = std::make_shared<Outcome>();
    auto job = std::make_shared<CaptureJob>();
    job->setScale(float(page.scale));
    job->setCreateTextLayers(options.textLayers);
    job->setMaxLayerDepth(options.maxDepth);
    job->setOneAtATime(options.oneAtATime);
    job->setSizeLimit(options.sizeLimit);
    job->setProgressHandler(progress);
    std::weak_ptr<CaptureJob> weakJob = job;
    const bool printTree = options.printTree;
    job->runForWebView(view, size, [weakJob, outcome, printTree] {
        auto job = weakJob.lock();
        TSPage& root = *job->page();
        std::lock_guard guard(outcome->lock);
        if (root.children()->empty()) {
            outcome->noLayers = true;
            return;
        }
        if (printTree) outcome->tree = root.layerString();
        if (auto error = PsdFileFormat::write(root, outcome->document)) outcome->error = error;
        outcome->incomplete = job->sizeLimitReached();
    });
    job->onFail([weakJob, outcome] {
        auto job = weakJob.lock();
        std::lock_guard guard(outcome->lock);
        outcome->error = job && job->error() ? job->error()->localizedDescription() : QStringLiteral("the capture was cancelled");
    });
    job->onCleanup([] { QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection); });
    QCoreApplication::exec();
    progress->finish();
    job.reset();

    std::lock_guard guard(outcome->lock);
    if (outcome->error) return fail(*outcome->error);
    if (outcome->noLayers) return fail(QStringLiteral("No layers were found on this page."));
    if (file.write(outcome->document) != outcome->document.size() || !file.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(page.output, file.errorString()));
    if (!outcome->tree.isEmpty()) std::printf("%s\n", qPrintable(outcome->tree));
    if (outcome->incomplete) {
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
    CaptureOptions options;
    if (auto error = parse(arguments, options)) return usageError(kName, kUsage, *error);
    return capture(options);
}
