// Speed of the web engine: browser start, element-sized renders against one
// full-page render, and the cost of a 12 MB screenshot reply on our side.
#include "engine/Base64.h"
#include "engine/Browser.h"
#include "engine/CdpConnection.h"
#include "engine/PngCodec.h"
#include "engine/WebView.h"
#include "engine/WebViewProtocol.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace std::chrono_literals;

namespace {

QUrl benchPage(const char* name)
{
    return QUrl::fromLocalFile(QDir(QStringLiteral(TESSARY_BENCH_FIXTURES)).filePath(QString::fromLatin1(name)));
}

template <typename T>
T take(Result<T> result)
{
    if (!result) throw std::runtime_error(result.message().toStdString());
    return std::move(*result);
}

void check(const Status& status)
{
    if (!status) throw std::runtime_error(status.message().toStdString());
}

Browser& browser(bool unthrottled = false)
{
    static std::unique_ptr<Browser> instances[2];
    std::unique_ptr<Browser>& instance = instances[unthrottled ? 1 : 0];
    if (!instance) {
        BrowserOptions options;
        options.unthrottledFrames = unthrottled;
        instance = take(Browser::launch(options));
    }
    return *instance;
}

std::unique_ptr<WebView> loaded(const char* page, Size viewport, bool unthrottled = false)
{
    auto view = take(browser(unthrottled).newPage());
    check(view->setFrameSize(viewport));
    check(view->loadAndWait(benchPage(page), 30s));
    return view;
}

// The boxes of elements.html, each grown by 20 px and cut to the view, as
// the capture renders elements.
std::vector<Rect> elementRects(WebView& view)
{
    const ScriptValue value = take(view.runScript(QStringLiteral(
        "Array.from(document.querySelectorAll('.box')).map(e => { const r = e.getBoundingClientRect();"
        " return [r.left, r.top, r.width, r.height]; })")));
    std::vector<Rect> rects;
    const Rect bounds{0, 0, view.bounds().width, view.bounds().height};
    for (const auto& r : value.value)
        rects.push_back(Rect{r[0].get<double>(), r[1].get<double>(), r[2].get<double>(), r[3].get<double>()}.grownBy(20, 20).intersected(bounds));
    return rects;
}

void reportPerRect(benchmark::State& state, std::chrono::steady_clock::time_point start, std::size_t rects)
{
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["rects"] = double(rects);
    state.counters["ms_per_rect"] = ms / double(state.iterations() * rects);
}

void BM_BrowserStart(benchmark::State& state)
{
    for (auto _ : state) {
        auto started = take(Browser::launch());
        auto page = take(started->newPage());
        benchmark::DoNotOptimize(page.get());
        state.PauseTiming();
        page.reset();
        started.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BrowserStart)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// 200 element rectangles rendered one at a time; time per rectangle.
// Arguments: scale, and 1 for a browser with unthrottled frames.
void BM_ElementRects(benchmark::State& state)
{
    auto view = loaded("elements.html", {1024, 768}, state.range(1) != 0);
    const std::vector<Rect> rects = elementRects(*view);
    const double scale = double(state.range(0));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const Rect& rect : rects) benchmark::DoNotOptimize(take(view->imageForRect(rect, false, scale)).get());
    }
    reportPerRect(state, start, rects.size());
}
BENCHMARK(BM_ElementRects)->Args({1, 0})->Args({2, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The same rectangles as bare Page.captureScreenshot calls: what Chromium
// needs, without our guard, decoding and bitmap work.
void BM_ElementRectsBareProtocol(benchmark::State& state)
{
    auto view = loaded("elements.html", {1024, 768});
    const std::vector<Rect> rects = elementRects(*view);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const Rect& r : rects) {
            const Json clip = {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}, {"scale", 1}};
            benchmark::DoNotOptimize(take(WebViewProtocol::session(*view).call("Page.captureScreenshot", {{"format", "png"}, {"clip", clip}, {"optimizeForSpeed", true}})));
        }
    }
    reportPerRect(state, start, rects.size());
}
BENCHMARK(BM_ElementRectsBareProtocol)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// One screenshot of the whole document of the same page.
void BM_FullPage(benchmark::State& state)
{
    auto view = loaded("elements.html", {1024, 400});
    const Size document = take(view->documentSize());
    for (auto _ : state) benchmark::DoNotOptimize(take(view->imageForRect({0, 0, document.width, document.height}, false, 1)).get());
}
BENCHMARK(BM_FullPage)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// One 1000 x 300 screenshot in the middle of a page of text, outside the
// 768 px window, as the page grows; and the same area at the top of the
// window. Arguments: page height in pixels; 0 for the area in the window,
// 1 for one beyond it, 2 for the same allowed to scroll there.
void BM_ClipOnTallPage(benchmark::State& state)
{
    static QTemporaryDir folder;
    const int height = int(state.range(0));
    const QString path = folder.filePath(QStringLiteral("tall-%1.html").arg(height));
    if (!QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the page");
        QString html = QStringLiteral("<!DOCTYPE html><body style='margin:0;font:16px/20px sans-serif'>");
        for (int line = 0; line < height / 20; ++line)
            html += QStringLiteral("<div style='height:20px'>Line %1 of a tall page, with some words to set.</div>").arg(line);
        file.write(html.toUtf8());
    }
    auto view = take(browser(true).newPage());
    check(view->setFrameSize({1000, 768}));
    check(view->loadAndWait(QUrl::fromLocalFile(path), 60s));
    const Rect clip = state.range(1) ? Rect{0, double(height / 2), 1000, 300} : Rect{0, 100, 1000, 300};
    const auto scrolling = state.range(1) == 2 ? WebView::Scrolling::MayScroll : WebView::Scrolling::Never;
    for (auto _ : state) benchmark::DoNotOptimize(take(view->imageForRect(clip, false, 1, scrolling)).get());
}
BENCHMARK(BM_ClipOnTallPage)
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Args({20000, 1})
    ->Args({80000, 1})
    ->Args({80000, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->UseRealTime();

// A screenshot reply of about 12 MB: JSON parse, then base64 and PNG decode.
struct BigReply {
    std::string text;
};

const BigReply& bigReply()
{
    static const BigReply reply = [] {
        auto view = loaded("noise.html", {2048, 1536});
        const Json clip = {{"x", 0}, {"y", 0}, {"width", 2048}, {"height", 1536}, {"scale", 1}};
        Json result = take(WebViewProtocol::session(*view).call("Page.captureScreenshot", {{"format", "png"}, {"clip", clip}}));
        return BigReply{Json{{"id", 7}, {"result", std::move(result)}, {"sessionId", WebViewProtocol::session(*view).id()}}.dump()};
    }();
    return reply;
}

void BM_BigReplyParse(benchmark::State& state)
{
    const std::string& text = bigReply().text;
    for (auto _ : state) benchmark::DoNotOptimize(parseMessage(text));
    state.counters["MB"] = double(text.size()) / 1e6;
}
BENCHMARK(BM_BigReplyParse)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BigReplyBase64(benchmark::State& state)
{
    const Json reply = Json::parse(bigReply().text);
    const std::string& base64 = reply["result"]["data"].get_ref<const std::string&>();
    for (auto _ : state) benchmark::DoNotOptimize(decodeBase64(base64));
}
BENCHMARK(BM_BigReplyBase64)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BigReplyPng(benchmark::State& state)
{
    const Json reply = Json::parse(bigReply().text);
    const std::string& base64 = reply["result"]["data"].get_ref<const std::string&>();
    const auto png = decodeBase64(base64);
    for (auto _ : state) benchmark::DoNotOptimize(take(PngCodec::decode(png->data(), png->size())).get());
    state.counters["png_MB"] = double(png->size()) / 1e6;
}
BENCHMARK(BM_BigReplyPng)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
