/*
 * Runs the capture command. It parses the arguments into page, write and batch settings, then
 * takes one of three paths. Output to a folder goes through captureAll, with one line per page and
 * a summary. Several widths load the page once per width in one browser and join the captures as
 * artboards of one document. Otherwise one page is loaded, captured and written, and the tree and
 * shape counts are printed on request. Each path maps its result onto the exit statuses listed in
 * the usage text, with 3 when the size limit cut layers.
 */
#include "cli/CaptureCommand.h"

#include "cli/BatchCapture.h"
#include "cli/CliProgress.h"
#include "cli/Interruption.h"
#include "cli/LoadedPage.h"
#include "cli/PageOptions.h"
#include "model/Artboards.h"
#include "psd/DocumentFile.h"
#include "psd/PsdExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

const char* const kName = "capture";
// printedHelp shows this text, and usageError receives it with each parse error.
// TESSARY_PAGE_SETUP_HELP is joined into it as adjacent string literals.
const char* const kUsage =
    "Usage: tessary capture <url|file> -o page.psd [--width 1024] [--height 768|full] [--scale 1|2]\n"
    "       tessary capture <url|file>... [--list FILE] -o FOLDER/ [--jobs N] [options]\n"
    "       tessary capture <url|file> --width 375,768,1280 -o site.psd [options]\n"
    "                       [--text-layers] [--shapes] [--max-depth 10|5] [--load-timeout S] [--size-limit MB]\n"
    "                       [--one-at-a-time] [--compress] [--print-tree] [--no-scroll]\n"
    "                       [--max-height PX] [--scroll-time S] [--browser PATH] [--timings]\n"
    "                       [--color-scheme light|dark] [--reduced-motion] [--user-agent TEXT]\n"
    "                       [--cookie COOKIE]... [--fail-http]\n"
    "       [--style CSS] [--script JS] [--wait-for-js EXPR] [--delay S]\n"
    "\n"
    "Loads a page and writes it as a layered PSD: every visible element becomes a layer,\n"
    "nested in groups that follow the page's elements and stacking order.\n"
    "\n"
    "  <url|file>        an address with a scheme (http://, https://, file://) or a file path\n"
    "  -o, --output FILE the PSD file to write; a folder (ending in / or existing) for many pages:\n"
    "                    each is named after its title (else its host), \"Title 2.psd\" when taken;\n"
    "                    a document over 30000 px either way, or a FILE ending in .psb, is written\n"
    "                    in the large document format (PSB), named .psb in a folder\n"
    "  --list FILE       capture the pages listed in FILE too: one address or path a line,\n"
    "                    blank lines and lines starting with # skipped\n"
    "  --jobs N          pages captured at the same time, each by a browser of its own\n"
    "                    (default: the number of processor cores)\n"
    "  --width N         viewport width in CSS pixels (default 1024)\n"
    "  --width N,N,...   several widths: one document with an artboard per width, side by side\n"
    "                    100 px apart, each named after its size (\"375 \u00d7 \u221e\" for the full height)\n"
    "  --height N|full   viewport height (default 768), or full for the whole page\n"
    "  --size DEVICE     a device's viewport: phone 390x844, tablet 768x1024, laptop 1440x900,\n"
    "                    desktop 1920x1080 (--width and --height replace either side)\n"
    "  --scale 1|2       pixels per CSS pixel: 2 lays the page out as a Retina display (default 1)\n"
    "  --no-scroll       with --height full, capture the page without scrolling through it first\n"
    "  --max-height PX   with --height full, stop scrolling a page that keeps growing here (default 30000);\n"
    "                    a page longer than that from the start is scrolled through and captured whole,\n"
    "                    up to 300000 px at the scale, the most a PSD file holds\n"
    "  --scroll-time S   with --height full, stop scrolling after this many seconds (default 60)\n"
    "  --text-layers     make text editable text layers (they keep their pixels too)\n"
    "  --shapes          make plain boxes editable shape layers where the shape shows their pixels\n"
    "                    (they keep their pixels too); prints how many became shapes\n"
    "  --max-depth 10|5  deepest group nesting kept (default 10)\n"
    "  --load-timeout S  seconds to wait for the page to load (default 60); a page still waiting\n"
    "                    for some resource then is captured as far as it has come\n"
    "  --size-limit MB   stop adding layers beyond this many MiB of layer data, a plain\n"
    "                    layer counted as its run-length coded size (default 300)\n"
    "  --one-at-a-time   render every element with a screenshot of its own (slower, same layers)\n"
    "  --compress        write channels with run-length compression (smaller files)\n"
    "  --print-tree      print the finished layer tree on standard output\n"
    TESSARY_PAGE_SETUP_HELP
    "  --browser PATH    the Chromium to run (default: TESSARY_BROWSER, else chromium-headless-shell)\n"
    "  --timings         where the time went, phase by phase, as a table on standard error\n"
    "\n"
    "Exit status: 0 written; 1 failed (nothing written); 2 bad arguments;\n"
    "3 written, but the page was too large to capture every layer;\n"
    "130 or 143 interrupted by SIGINT or SIGTERM (nothing written).\n"
    "Many pages: a page that fails does not stop the others; standard output gets one line per\n"
    "page (the file written, or why not) and a summary. 0 every page written; 1 some page not;\n"
    "3 all written, some without every layer; 130 or 143 interrupted (pages done are kept).\n";

struct CommandOptions {
    PageOptions page;
    PsdWriteOptions write;
    bool printTree = false;
    // Many pages: the folder they go into, and how many at a time.
    std::optional<QString> folder;
    // parse always replaces this value with the core count or --jobs.
    int jobs = 1;
};

int fail(const QString& message)
{
    return failure(kName, message);
}

// Adds the pages `path` lists: one address or file path a line; blank lines
// and lines starting with # are skipped.
std::optional<QString> readList(const QString& path, QList<QUrl>& urls)
{
    QFile file(path);
    // The error string is returned as the message; std::nullopt means every line was read.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
    // Text mode turns CRLF into '\n' when reading, and trimming drops any stray '\r' or spaces.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        QUrl url;
        if (auto error = parsePageURL(line, url)) return QStringLiteral("%1, line %2: %3").arg(path).arg(i + 1).arg(*error);
        // Addresses from the list follow those given on the command line.
        urls << url;
    }
    return std::nullopt;
}

// Fills `options` from the arguments and returns the first problem as a message, or std::nullopt
// when the arguments are usable.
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
    const QCommandLineOption list(QStringLiteral("list"), QString(), QStringLiteral("file"));
    const QCommandLineOption jobs(QStringLiteral("jobs"), QString(), QStringLiteral("n"));
    shared.parser().addOptions({textLayers, shapes, maxDepth, printTree, oneAtATime, sizeLimit, loadTimeout, compress, list, jobs});
    shared.setManyPages(true);
    shared.setManyWidths(true);
    if (auto error = shared.parse(arguments, options.page)) return error;
    if (shared.parser().isSet(list))
        if (auto error = readList(shared.parser().value(list), options.page.urls)) return error;
    if (options.page.urls.isEmpty()) return QStringLiteral("expected an address or file (or --list FILE)");
    // The single-page paths read `url`; in a batch, capturePage replaces it with each page's own
    // address.
    options.page.url = options.page.urls.first();
    const QString& output = options.page.output;
    // A trailing slash, or a path that is already a directory, selects folder mode. A single page
    // then goes through the batch path too.
    if (output.endsWith(QLatin1Char('/')) || QFileInfo(output).isDir()) options.folder = output;
    // With more than one address, -o must name a folder.
    if (!options.folder && options.page.urls.size() > 1) return QStringLiteral("several pages go into a folder: -o FOLDER/");
    options.printTree = shared.parser().isSet(printTree);
    if (options.folder && options.printTree) return QStringLiteral("--print-tree takes one page and -o FILE");
    if (options.folder && options.page.widths.size() > 1) return QStringLiteral("several widths take one page and -o FILE");
    // The core count is the default; max keeps it at 1 or more.
    options.jobs = std::max(1, QThread::idealThreadCount());
    if (shared.parser().isSet(jobs)) {
        bool ok = false;
        options.jobs = shared.parser().value(jobs).toInt(&ok);
        // The accepted range is 1 to 64. "0", "65" and "2.5" are all rejected, since toInt fails
        // on "2.5".
        if (!ok || options.jobs < 1 || options.jobs > 64) return QStringLiteral("--jobs must be a whole number from 1 to 64");
    }
    CaptureOptions& capture = options.page.capture;
    capture.textLayers = shared.parser().isSet(textLayers);
    capture.shapes = shared.parser().isSet(shapes);
    options.write.compress = shared.parser().isSet(compress);
    capture.oneAtATime = shared.parser().isSet(oneAtATime);
    if (shared.parser().isSet(loadTimeout)) {
        bool ok = false;
        const int seconds = shared.parser().value(loadTimeout).toInt(&ok);
        // The accepted range is 1 to 3600 whole seconds.
        if (!ok || seconds < 1 || seconds > 3600) return QStringLiteral("--load-timeout must be 1 to 3600 seconds");
        capture.loadTimeout = std::chrono::seconds(seconds);
    }
    if (shared.parser().isSet(sizeLimit)) {
        bool ok = false;
        const double mb = shared.parser().value(sizeLimit).toDouble(&ok);
        if (!ok || mb < 0 || mb > 1e6) return QStringLiteral("--size-limit must be a number of MiB");
        // MiB are converted to bytes: 300 gives 314572800. 0 is accepted, and the bound of 1e6 MiB
        // keeps the product well inside int64_t.
        capture.sizeLimit = int64_t(mb * 1024 * 1024);
    }
    if (shared.parser().isSet(maxDepth)) {
        const QString depth = shared.parser().value(maxDepth);
        // Only the exact strings "5" and "10" pass, so "05" is refused.
        if (depth != QLatin1String("5") && depth != QLatin1String("10")) return QStringLiteral("--max-depth must be 5 or 10");
        capture.maxLayerDepth = depth.toInt();
    }
    return std::nullopt;
}

// The file holds the layers kept until the size limit was passed: says so,
// and how to keep more (exit status 3).
int reportCut(int64_t sizeLimit)
{
    // %g prints the limit back in MiB: 314572800 bytes gives "300" and 524288 gives "0.5".
    std::fprintf(stderr, "Layers stopped at the size limit of %g MiB; a larger --size-limit keeps more of them.\n",
                 double(sizeLimit) / (1024 * 1024));
    std::fputs("This page could not be fully captured with layers.\n", stderr);
    return 3;
}

void warnAboutFormat(const TSImage& document, const QString& path)
{
    // An empty note from formatNote means there is nothing to say about the chosen format.
    if (const QString note = PsdExport::formatNote(document, path); !note.isEmpty())
        std::fprintf(stderr, "warning: %s\n", qPrintable(note));
}

// Captures a single page to the -o file and returns the exit status.
int capture(const CommandOptions& options)
{
    auto page = LoadedPage::open(options.page);
    if (!page) return fail(page.message());
    auto progress = std::make_shared<CliProgress>();
    // The warning count is taken before capturing, so only the warnings the capture adds are
    // printed below.
    const qsizetype warned = (*page)->pipeline().warnings().size();
    auto outcome = (*page)->pipeline().captureLayersAndWait(progress);
    progress->finish();
    for (const QString& warning : (*page)->pipeline().warnings().mid(warned)) std::fprintf(stderr, "warning: %s\n", qPrintable(warning));
    if (!outcome) return fail(outcome.message());
    // The signal is checked after a successful capture, so an interrupted run writes nothing.
    if (Interruption::signal()) return fail(QStringLiteral("interrupted"));
    const TSPage& root = *outcome->page;
    PhaseTimings& timings = (*page)->pipeline().timings();
    // The write is timed as the Writing phase, so the table printed afterwards includes it; a
    // failed write returns before the table.
    if (Status written = timings.time(PhaseTimings::Phase::Writing, [&] { return PsdExport::write(root, options.page.output, options.write); });
        !written)
        return fail(written.message());
    if (options.page.timings) std::fprintf(stderr, "%s\n", qPrintable(timings.table()));
    warnAboutFormat(root, options.page.output);
    if (options.printTree) std::printf("%s\n", qPrintable(root.layerString()));
    // Shape counts are printed only with --shapes, since otherwise no box is considered.
    if (options.page.capture.shapes)
        std::printf("%d of %d boxes became shapes: %d shape layers in the document (a border beside a background is one of its own)\n",
                    outcome->stats.boxShapes, outcome->stats.boxes, outcome->stats.shapeLayers);
    // The cut check comes last: the file is already written and reported when status 3 is
    // returned.
    if (outcome->sizeLimitReached) return reportCut(options.page.capture.sizeLimit);
    return 0;
}

// One page at every width, each in a fresh page of one browser, into one
// document of artboards. The artboard adds a level of groups, so each
// capture keeps one level less.
int captureWidths(const CommandOptions& options)
{
    const QList<int>& widths = options.page.widths;
    // Checking the output first means a bad path fails before the browser starts and before any
    // width is loaded.
    if (Status writable = DocumentFile::checkWritable(options.page.output); !writable) return fail(writable.message());
    auto browser = LoadedPage::launchBrowser(options.page);
    if (!browser) return fail(browser.message());
    auto progress = std::make_shared<CliProgress>();
    progress->setPageCount(int(widths.size()), QStringLiteral("widths"));
    std::vector<Artboards::Board> boards;
    bool cut = false;
    for (int width : widths) {
        // Each width works on a copy, so `options` keeps the requested viewport and depth.
        PageOptions page = options.page;
        page.capture.viewport.width = width;
        // The default depth of 10 becomes 9 per artboard, and 5 becomes 4, so the extra artboard
        // group stays within the requested depth.
        page.capture.maxLayerDepth -= 1;
        const QString name = Artboards::name(width, int(page.capture.viewport.height), page.capture.fullHeight);
        auto part = progress->startPage(name);
        auto loaded = LoadedPage::openIn(*browser, page);
        // Any width that fails ends the command; boards already captured are dropped and nothing
        // is written.
        if (!loaded) return fail(loaded.message());
        auto outcome = (*loaded)->pipeline().captureLayersAndWait(part);
        // done() runs before the outcome is checked, so the progress row is closed even when the
        // capture failed.
        part->done();
        if (!outcome) return fail(outcome.message());
        if (Interruption::signal()) return fail(QStringLiteral("interrupted"));
        // One cut capture among the widths is enough to make the exit status 3.
        cut = cut || outcome->sizeLimitReached;
        boards.push_back({name, outcome->page});
    }
    progress->finish();
    const ImagePtr document = Artboards::document(boards);
    if (Status written = PsdExport::write(*document, options.page.output, options.write); !written) return fail(written.message());
    warnAboutFormat(*document, options.page.output);
    if (options.printTree) std::printf("%s\n", qPrintable(document->layerString()));
    if (cut) return reportCut(options.page.capture.sizeLimit);
    return 0;
}

// Every page into the folder; one line per page and a summary on standard output.
int captureMany(const CommandOptions& options)
{
    const QString& folder = *options.folder;
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) return fail(QStringLiteral("cannot make the folder %1").arg(folder));
    // This probes a would-be file inside the folder, so an unwritable folder fails before any
    // browser is launched.
    if (Status writable = DocumentFile::checkWritable(QDir(folder).filePath(QStringLiteral("page.psd"))); !writable)
        return fail(writable.message());
    // Aggregate initialisation follows BatchOptions' member order: page, write, folder, jobs.
    BatchOptions batch{options.page, options.write, folder, options.jobs};
    auto progress = std::make_shared<CliProgress>();
    const std::vector<PageResult> results = captureAll(batch, progress);
    progress->finish();
    int written = 0;
    bool cut = false;
    for (const PageResult& page : results) {
        // PreferLocalFile shows file addresses as plain paths.
        const QString address = page.url.toDisplayString(QUrl::PreferLocalFile);
        // Warnings go to standard error, tagged with the page's address; the result lines below go
        // to standard output.
        for (const QString& warning : page.warnings) std::fprintf(stderr, "warning: %s: %s\n", qPrintable(address), qPrintable(warning));
        if (page.written()) {
            ++written;
            cut = cut || page.cut;
            std::printf("%s -> %s%s\n", qPrintable(address), qPrintable(page.path),
                page.cut ? " (too large to capture every layer)" : "");
        } else {
            std::printf("%s -> not written: %s\n", qPrintable(address), qPrintable(page.error));
        }
    }
    // This prints, for example, "1 of 1 page written" or "2 of 3 pages written".
    std::printf("%d of %d page%s written\n", written, int(results.size()), results.size() == 1 ? "" : "s");
    // Flushing here puts the summary out before the interruption message that fail may write.
    std::fflush(stdout);
    // Interruption outranks every other result; pages already written stay in the folder.
    if (Interruption::signal()) return fail(QStringLiteral("interrupted"));
    // Any page not written gives 1, even when other pages were cut.
    if (written < int(results.size())) return 1;
    // 3 is returned only when every page was written and at least one of them was cut.
    return cut ? 3 : 0;
}

} // namespace

// Pairs the command's name and one-line summary with the function that runs it.
const Command kCaptureCommand{kName, "write a layered PSD of a page", &runCaptureCommand};

int runCaptureCommand(const QStringList& arguments)
{
    // Help is checked before parsing, so asking for it succeeds even alongside arguments that
    // would be refused.
    if (printedHelp(arguments, kUsage)) return 0;
    CommandOptions options;
    // Every parse error goes through usageError together with the usage text.
    if (auto error = parse(arguments, options)) return usageError(kName, kUsage, *error);
    if (options.folder) return captureMany(options);
    // Folder mode is taken first; parse has already refused a folder with several widths, so a
    // single width here means one plain capture.
    return options.page.widths.size() > 1 ? captureWidths(options) : capture(options);
}
