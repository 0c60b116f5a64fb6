// Capture speed: milliseconds per element for a generated page of 500
// elements and for a realistic landing page, batched and one at a time, with
// the number of screenshots and where the time went, beside the engine's own
// latency for one screenshot measured in the same run.
#include "engine/Browser.h"
#include "engine/WebView.h"
#include "jobs/AllocatorArenas.h"
#include "capture/CapturePipeline.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace {

// Launched once in main before any benchmark is registered and shared by all of them; it is reset
// at the end of main, while the QCoreApplication still exists.
std::unique_ptr<Browser> browser;
// Created in main before the benchmarks run; pageUrl dereferences it without a check, and the
// generated page lives in it only for this process.
std::unique_ptr<QTemporaryDir> pages;

// Cards of text, images and badges: 500 elements in all.
QString generatedPage()
{
    // Card numbers run 0 to 70, while tag labels cycle through 0 to 6 (i % 7), so the card texts
    // differ but the badges repeat.
    QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=utf-8><style>"
                                  "body{margin:0;font:14px 'Liberation Sans',sans-serif;background:#f4f6f8}"
                                  ".grid{display:grid;grid-template-columns:repeat(4,1fr);gap:12px;padding:12px}"
                                  ".card{background:#fff;border-radius:8px;padding:10px;box-shadow:0 2px 6px rgba(0,0,0,.12)}"
                                  ".card b{display:block;margin-bottom:4px}.tag{display:inline-block;padding:2px 6px;"
                                  "border-radius:4px;background:#e3f2fd;color:#1565c0;font-size:12px}"
                                  "</style></head><body><div class=grid>");
    // Each card: div, b, text, p, text, span, text = 7 elements (text wrappers included).
    for (int i = 0; i < 71; ++i)
        html += QStringLiteral("<div class=card><b>Item %1</b><p>Short description of item %1.</p>"
                               "<span class=tag>tag %2</span></div>")
                    .arg(i)
                    .arg(i % 7);
    return html + QStringLiteral("</div></body></html>");
}

// The generated page is written on first request and reused by later runs; every other name
// resolves to a file under TESSARY_BENCH_PAGES.
QUrl pageUrl(const QString& name)
{
    if (name == QLatin1String("generated")) {
        const QString path = pages->filePath(QStringLiteral("generated.html"));
        if (!QFile::exists(path)) {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(generatedPage().toUtf8());
        }
        return QUrl::fromLocalFile(path);
    }
    return QUrl::fromLocalFile(QStringLiteral(TESSARY_BENCH_PAGES "/") + name);
}

// Returns null if the browser gives no page or the page does not load within 30 seconds, so
// callers must check before use.
std::unique_ptr<WebView> load(const QString& name)
{
    auto page = browser->newPage();
    if (!page) return nullptr;
    std::unique_ptr<WebView> view = std::move(*page);
    view->setFrameSize({1024, 768});
    if (!view->loadAndWait(pageUrl(name), std::chrono::seconds(30))) return nullptr;
    return view;
}

// A capture of the whole page, the way the capture command makes it.
void BM_Capture(benchmark::State& state, const QString& name, bool oneAtATime)
{
    CaptureOptions options;
    options.fullHeight = true;
    options.oneAtATime = oneAtATime;
    options.loadTimeout = std::chrono::seconds(30);
    CaptureStats total;
    double seconds = 0;
    // Page creation, load and prepare run with timing paused, and captureLayersAndWait is also
    // timed by hand into seconds, so the counters cover only the capture itself.
    for (auto _ : state) {
        state.PauseTiming();
        auto page = browser->newPage();
        if (!page) {
            state.SkipWithError("no page");
            return;
        }
        std::unique_ptr<WebView> view = std::move(*page);
        auto pipeline = std::make_unique<CapturePipeline>(*view, options);
        Status ready = pipeline->load(pageUrl(name));
        if (ready) ready = pipeline->prepare(true);
        if (!ready) {
            state.SkipWithError(qPrintable(ready.message()));
            return;
        }
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        auto outcome = pipeline->captureLayersAndWait();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (!outcome) {
            state.SkipWithError(qPrintable(outcome.message()));
            return;
        }
        // Stats are summed across iterations and divided by the iteration count afterwards, giving
        // per-capture averages.
        const CaptureStats& s = outcome->stats;
        total.elements += s.elements;
        total.screenshots += s.screenshots;
        total.screenshotSeconds += s.screenshotSeconds;
        total.pageCallSeconds += s.pageCallSeconds;
        // The pipeline is reset before the view because it was built on *view; teardown is kept
        // out of the timing.
        state.PauseTiming();
        pipeline.reset();
        view.reset();
        state.ResumeTiming();
    }
    // For example, three batched iterations of 500 elements taking 3.0 s in total give 1000 × 3.0
    // / 1500 = 2 ms per element; the two shares are fractions of that same hand-timed capture
    // time.
    state.counters["elements"] = double(total.elements) / double(state.iterations());
    state.counters["ms_per_element"] = 1000.0 * seconds / total.elements;
    state.counters["screenshots"] = double(total.screenshots) / double(state.iterations());
    state.counters["screenshot_share"] = total.screenshotSeconds / seconds;
    state.counters["page_call_share"] = total.pageCallSeconds / seconds;
}

// The engine alone: one screenshot of an element-sized rectangle.
void BM_ScreenshotLatency(benchmark::State& state)
{
    std::unique_ptr<WebView> view = load(QStringLiteral("landing.html"));
    if (!view) {
        state.SkipWithError("page did not load");
        return;
    }
    for (auto _ : state) {
        // A fixed 300 × 120 rectangle at (100, 100) at scale 1, with the page loaded once outside
        // the loop, so only the screenshot is timed.
        auto image = view->imageForRect({100, 100, 300, 120}, false, 1);
        benchmark::DoNotOptimize(image);
    }
}

} // namespace

int main(int argc, char** argv)
{
    useOneAllocatorArena();
    // The QCoreApplication has to exist before the browser is launched; benchmark::Initialize then
    // removes its own flags from argc and argv.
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
    pages = std::make_unique<QTemporaryDir>();
    // A fixed 40 iterations, so the latency is averaged over the same number of screenshots in
    // each run.
    benchmark::RegisterBenchmark("ScreenshotLatency", BM_ScreenshotLatency)->Unit(benchmark::kMillisecond)->Iterations(40);
    for (const char* page : {"generated", "landing.html"}) {
        for (bool oneAtATime : {false, true}) {
            // Labels such as "Capture/generated/batched"; a one-at-a-time capture runs once
            // because each pass takes far longer, while a batched capture runs three times.
            const std::string label = std::string("Capture/") + page + (oneAtATime ? "/one_at_a_time" : "/batched");
            benchmark::RegisterBenchmark(label.c_str(), BM_Capture, QString::fromLatin1(page), oneAtATime)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(oneAtATime ? 1 : 3);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The browser is released here explicitly, before app goes out of scope, instead of at static
    // destruction.
    browser.reset();
    return 0;
}
