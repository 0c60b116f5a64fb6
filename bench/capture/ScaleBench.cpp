// How capture cost grows with the page: generated pages of about 1k, 5k,
// 20k and 40k elements, captured at their whole height and saved, each
// beside one full-height screenshot of the same page. Prints per size the
// time per layer, the capture's time as a multiple of the screenshot's,
// this process's peak memory during capture and save, and the layer pixels
// the document keeps, so the growth law shows in one run.
//
//     bench_scale [--benchmark_filter=docs]
//
// Two shapes of page: "divs" (<div>s with a number, four per row) and "docs"
// (a documentation page: headings, paragraphs with inline code and links,
// lists, and code blocks of highlighted spans).
#include "engine/Browser.h"
#include "engine/WebView.h"
#include "jobs/AllocatorArenas.h"
#include "capture/CapturePipeline.h"
#include "psd/PsdExport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

namespace {

std::unique_ptr<Browser> browser;
std::unique_ptr<QTemporaryDir> scratch;

// Numbered divs, four to a row: each is a div and its text, two elements.
// (One to a row, 40,000 elements would be taller than a PSD file holds.)
QString divsPage(int elements)
{
    QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=utf-8><style>"
                                  "body{margin:8px;font:14px 'Liberation Sans',sans-serif;"
                                  "display:grid;grid-template-columns:repeat(4,1fr)}</style></head><body>");
    for (int i = 0; i < elements / 2; ++i) html += QStringLiteral("<div>%1</div>").arg(i);
    return html + QStringLiteral("</body></html>");
}

// One section is about 60 elements (text wrappers included).
QString docsSection(int n)
{
    QString s = QStringLiteral("<section><h2 id=s%1>%1. Built-in types</h2>"
                               "<p>The <code>int</code> type of section %1 supports the usual "
                               "<a href='#s%1'>operations</a>, described in <em>the table below</em>.</p>"
                               "<ul><li>first item</li><li>second <code>item</code></li><li>third item</li></ul>"
                               "<pre class=code>")
                    .arg(n);
    for (int line = 0; line < 6; ++line)
        s += QStringLiteral("<span class=k>def</span> <span class=n>f%1</span>(<span class=v>x</span>): "
                            "<span class=k>return</span> <span class=v>x</span> + <span class=m>%1</span>\n")
                 .arg(line);
    return s + QStringLiteral("</pre><table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table></section>");
}

QString docsPage(int elements)
{
    QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=utf-8><style>"
                                  "body{margin:0 auto;max-width:900px;font:15px/1.5 'Liberation Serif',serif;color:#222}"
                                  "h2{border-bottom:1px solid #ccc}code{background:#eef;padding:0 2px}"
                                  "pre{background:#f8f8f8;border:1px solid #ddd;padding:6px;font:13px 'Liberation Mono',monospace}"
                                  ".k{color:#007020;font-weight:bold}.n{color:#06287e}.v{color:#bb60d5}.m{color:#208050}"
                                  "td{border:1px solid #ccc;padding:2px 6px}</style></head><body>");
    for (int i = 0; i < elements / 60; ++i) html += docsSection(i);
    return html + QStringLiteral("</body></html>");
}

QUrl pageUrl(const QString& shape, int elements)
{
    const QString path = scratch->filePath(QStringLiteral("%1-%2.html").arg(shape).arg(elements));
    if (!QFile::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write((shape == QLatin1String("divs") ? divsPage(elements) : docsPage(elements)).toUtf8());
    }
    return QUrl::fromLocalFile(path);
}

// This process's resident high-water mark, in bytes, and a way to restart it.
int64_t peakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    return 0;
}

void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double secondsSince(std::chrono::steady_clock::time_point begin)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void BM_Scale(benchmark::State& state, const QString& shape)
{
    const int elements = int(state.range(0));
    CaptureOptions options;
    options.fullHeight = true;
    options.scrollThrough = false;
    options.loadTimeout = std::chrono::seconds(120);
    for (auto _ : state) {
        state.PauseTiming();
        auto page = browser->newPage();
        if (!page) return state.SkipWithError("no page");
        std::unique_ptr<WebView> view = std::move(*page);
        auto pipeline = std::make_unique<CapturePipeline>(*view, options);
        Status ready = pipeline->load(pageUrl(shape, elements));
        if (ready) ready = pipeline->prepare(true);
        if (!ready) return state.SkipWithError(qPrintable(ready.message()));
        auto begin = std::chrono::steady_clock::now();
        if (auto image = pipeline->renderImage(); !image) return state.SkipWithError(qPrintable(image.message()));
        const double screenshot = secondsSince(begin);
        state.ResumeTiming();

        resetPeakResident();
        const int64_t before = peakResidentBytes();
        begin = std::chrono::steady_clock::now();
        auto outcome = pipeline->captureLayersAndWait();
        const double capture = secondsSince(begin);
        if (!outcome) return state.SkipWithError(qPrintable(outcome.message()));
        const int64_t capturePeak = peakResidentBytes();
        begin = std::chrono::steady_clock::now();
        Status written = PsdExport::write(*outcome->page, scratch->filePath(QStringLiteral("out.psd")));
        const double save = secondsSince(begin);
        if (!written) return state.SkipWithError(qPrintable(written.message()));
        const int64_t peak = peakResidentBytes();

        state.counters["elements"] = outcome->stats.elements;
        state.counters["ms_per_layer"] = 1000.0 * capture / std::max(1, outcome->stats.elements);
        state.counters["screenshot_s"] = screenshot;
        state.counters["capture_s"] = capture;
        state.counters["save_s"] = save;
        state.counters["x_screenshot"] = (capture + save) / screenshot;
        state.counters["screenshots"] = outcome->stats.screenshots;
        state.counters["setup_s"] = outcome->stats.setupSeconds;
        state.counters["render_s"] = outcome->stats.screenshotSeconds;
        state.counters["page_s"] = outcome->stats.pageCallSeconds;
        state.counters["layer_MB"] = double(outcome->page->length()) / 1e6;
        state.counters["peak_MB"] = double(peak) / 1e6;
        state.counters["capture_peak_MB"] = double(capturePeak) / 1e6;
        state.counters["peak_growth_MB"] = double(peak - before) / 1e6;
        state.counters["limit_hit"] = outcome->sizeLimitReached ? 1 : 0;
        state.PauseTiming();
        outcome = Error::tessary(Error::Cancelled, QString());
        pipeline.reset();
        view.reset();
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char** argv)
{
    useOneAllocatorArena();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    BrowserOptions options;
    options.unthrottledFrames = true; // as the capture command runs it
    auto launched = Browser::launch(options);
    if (!launched) {
        std::fprintf(stderr, "no browser: %s\n", qPrintable(launched.message()));
        return 1;
    }
    browser = std::move(*launched);
    scratch = std::make_unique<QTemporaryDir>();
    for (const char* shape : {"docs", "divs"}) {
        benchmark::RegisterBenchmark((std::string("Scale/") + shape).c_str(), BM_Scale, QString::fromLatin1(shape))
            ->Arg(1000)
            ->Arg(5000)
            ->Arg(20000)
            ->Arg(40000)
            ->Unit(benchmark::kSecond)
            ->Iterations(1)
            ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    browser.reset();
    return 0;
}
