/*
 * Loads fixture pages into fresh pages of the shared browser, runs the capture pipeline on them
 * and writes the resulting layer tree as a PSD under the capture output directory, reporting
 * problems as gtest failures. loadedPage builds the view and its pipeline and loads and prepares
 * the fixture; captureFixture, referenceScreenshot and screenshotFixture all start from it.
 * Reference renderings are saved as PNGs and handed with the document to PsdTools for comparison,
 * while shareWithin2 compares two bitmaps in process.
 */
#include "CaptureHarness.h"

#include "ProcessRun.h"

#include "engine/PngCodec.h"
#include "capture/CapturePipeline.h"
#include "jobs/OperationQueue.h"
#include "psd/PsdExport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>


namespace {

// Upper bound on each page load, passed to every pipeline as its load timeout.
constexpr auto kLoadBound = std::chrono::seconds(30);

QString outputPath(const QString& fileName)
{
    QDir dir(QStringLiteral(TESSARY_CAPTURE_OUTPUT));
    // Creates the directory on first use so that writes into it do not fail.
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(fileName);
}

// Gives each combination of settings its own file name so captures of one fixture do not overwrite
// each other: "text.html" at scale 2 with fullHeight becomes "text@2x-full".
QString baseName(const QString& fixture, const CaptureSettings& settings)
{
    QString name = QFileInfo(fixture).completeBaseName();
    // A served page's query holds addresses with ports of the moment.
    if (settings.server) name += QStringLiteral("-served");
    else if (!settings.query.isEmpty()) name += QLatin1Char('-') + settings.query;
    if (!settings.scrollThrough) name += QStringLiteral("-unscrolled");
    if (settings.scale != 1) name += QStringLiteral("@%1x").arg(settings.scale);
    if (settings.fullHeight) name += QStringLiteral("-full");
    if (settings.oneAtATime) name += QStringLiteral("-alone");
    if (settings.shapes) name += QStringLiteral("-shapes");
    return name;
}

CaptureOptions optionsFor(const CaptureSettings& settings)
{
    CaptureOptions options;
    options.viewport = Size{double(settings.width), double(settings.height)};
    options.fullHeight = settings.fullHeight;
    options.scale = settings.scale;
    options.textLayers = settings.textLayers;
    options.shapes = settings.shapes;
    options.maxLayerDepth = settings.maxDepth;
    options.oneAtATime = settings.oneAtATime;
    options.scrollThrough = settings.scrollThrough;
    options.scrollMaxHeight = settings.scrollMaxHeight;
    options.loadTimeout = kLoadBound;
    return options;
}

// A fresh page with the fixture loaded and prepared as every front end does.
struct LoadedFixture {
    std::unique_ptr<WebView> view;
    std::unique_ptr<CapturePipeline> pipeline;
};

// Returns an empty LoadedFixture, with a null view, after recording a failure; callers test the
// view. prepare runs only if the load succeeded.
LoadedFixture loadedPage(const QString& name, const CaptureSettings& settings)
{
    auto page = sharedBrowser().newPage();
    if (!page) {
        ADD_FAILURE() << "no page: " << page.message().toStdString();
        return {};
    }
    // The pipeline holds a reference to the view; declaring view before pipeline in LoadedFixture
    // makes the pipeline be destroyed first.
    LoadedFixture loaded{std::move(*page), nullptr};
    loaded.pipeline = std::make_unique<CapturePipeline>(*loaded.view, optionsFor(settings));
    QUrl url = settings.server ? settings.server->url(name) : QUrl::fromLocalFile(fixturePath(name));
    url.setQuery(settings.query);
    Status s = loaded.pipeline->load(url);
    if (s) s = loaded.pipeline->prepare(true);
    if (!s) {
        ADD_FAILURE() << "could not load " << name.toStdString() << ": " << s.message().toStdString();
        return {};
    }
    return loaded;
}

// Declared here so captureFixture can use it; defined further down.
BitmapPtr renderReference(WebView& view, Size size, float scale);

} // namespace

QString fixturePath(const QString& name)
{
    return QDir(QStringLiteral(TESSARY_CAPTURE_FIXTURES)).filePath(name);
}

CaptureResult captureFixture(const QString& name, const CaptureSettings& settings)
{
    CaptureResult result;
    // Outlives the page and its capture.
    OperationQueue pageQueue(OperationQueue::Start::Running, 1);
    // Declared after pageQueue, so the page and pipeline are destroyed before the queue they may
    // use.
    LoadedFixture loaded = loadedPage(name, settings);
    if (!loaded.view) return result;

    result.warnings = loaded.pipeline->warnings();
    result.captureSize = loaded.pipeline->captureSize();
    // Taken before the capture, from the page just as it was loaded and prepared.
    if (settings.withReference) result.reference = renderReference(*loaded.view, result.captureSize, settings.scale);
    if (settings.ownPageQueue) loaded.pipeline->setPageQueue(&pageQueue);
    auto outcome = loaded.pipeline->captureLayersAndWait(settings.progress);
    // Runs whether or not the capture succeeded, while the view is still open.
    if (settings.afterCapture) settings.afterCapture(*loaded.view);
    if (!outcome) {
        result.error = outcome.error();
        return result;
    }
    result.page = outcome->page;
    result.warnings << outcome->warnings;
    result.sizeLimitReached = outcome->sizeLimitReached;
    result.stats = outcome->stats;
    // A page without layers gets no document; psdPath stays empty.
    if (result.page->children()->empty()) return result;
    result.psdPath = outputPath(baseName(name, settings) + QStringLiteral(".psd"));
    const Status written = PsdExport::write(*result.page, result.psdPath);
    // A NoLayers refusal only clears the path; any other write failure fails the test but keeps
    // the path.
    if (!written && written.error().is(Error::NoLayers))
        result.psdPath.clear();
    else
        EXPECT_TRUE(written.ok()) << written.message().toStdString();
    return result;
}

namespace {

// Chromium's rendering of the loaded page on white, transitions off.
BitmapPtr renderReference(WebView& view, Size size, float scale)
{
    // Turns transitions off and pauses running animations so the screenshot does not catch
    // elements mid-change.
    view.runScript(QStringLiteral(
        "(() => { const s = document.createElement('style');"
        " s.textContent = '*, *::before, *::after { transition: none !important; }';"
        " document.documentElement.appendChild(s); document.getAnimations().forEach(a => a.pause()); })()"));
    view.disableScrollbars();
    auto image = view.imageForRect({0, 0, size.width, size.height}, true, scale);
    if (!image) {
        ADD_FAILURE() << image.message().toStdString();
        return nullptr;
    }
    return *image;
}

} // namespace

BitmapPtr referenceScreenshot(const QString& name, const CaptureSettings& settings)
{
    LoadedFixture loaded = loadedPage(name, settings);
    if (!loaded.view) return nullptr;
    return renderReference(*loaded.view, loaded.pipeline->captureSize(), settings.scale);
}

BitmapPtr screenshotFixture(const QString& name, const CaptureSettings& settings)
{
    LoadedFixture loaded = loadedPage(name, settings);
    if (!loaded.view) return nullptr;
    auto image = loaded.pipeline->renderImage();
    if (!image) {
        ADD_FAILURE() << image.message().toStdString();
        return nullptr;
    }
    return *image;
}

// Returns 0 for mismatched or empty sizes, which also keeps the division below away from zero.
// Pixels are 4 bytes with alpha at index 3; premultiplied red 100 at alpha 128 gives 227 on white,
// matching an opaque 227.
double shareWithin2(const Bitmap& a, const Bitmap& b)
{
    if (a.size() != b.size() || a.width() == 0 || a.height() == 0) return 0;
    // Premultiplied colour laid on white: c + 255 - alpha.
    auto onWhite = [](const uint8_t* p, int channel) { return int(p[channel]) + 255 - int(p[3]); };
    int64_t alike = 0;
    for (int64_t y = 0; y < a.height(); ++y) {
        const uint8_t* p = a.row(y);
        const uint8_t* q = b.row(y);
        for (int64_t x = 0; x < a.width(); ++x, p += 4, q += 4) {
            bool near = true;
            // Stops at the first of red, green and blue that differs by more than 2; alpha is
            // compared only through the white backdrop.
            for (int channel = 0; channel < 3 && near; ++channel) near = std::abs(onWhite(p, channel) - onWhite(q, channel)) <= 2;
            alike += near;
        }
    }
    return double(alike) / double(a.width() * a.height());
}

QString savePng(const Bitmap& bitmap, const QString& fileName)
{
    const QString path = outputPath(fileName);
    QFile file(path);
    // A failed open or encode is recorded, but the path is returned regardless.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    auto png = PngCodec::encode(bitmap);
    EXPECT_TRUE(png.ok());
    if (png) file.write(*png);
    return path;
}

QJsonObject runReader(const QString& program, const QStringList& arguments)
{
    const ProcessRun run = runProcess(program, arguments);
    if (!run.succeeded()) ADD_FAILURE() << run.describe(program).toStdString();
    // Output is parsed even after a failed run; output that is not a JSON object yields an empty
    // object.
    return QJsonDocument::fromJson(run.out).object();
}

Likeness likenessTo(const CaptureResult& capture, const Bitmap& reference, bool merged)
{
    const QString stem = QFileInfo(capture.psdPath).completeBaseName();
    const QString referencePng = savePng(reference, stem + QStringLiteral("-reference.png"));
    Likeness likeness;
    // The diff image goes beside the PSD, named from the document's stem.
    likeness.diffPng = QFileInfo(capture.psdPath).absolutePath() + "/" + stem + QStringLiteral("-diff.png");
    likeness.comparison = PsdTools::compare(capture.psdPath, referencePng, likeness.diffPng, merged);
    // Stays 0 when the comparison holds no within2 value.
    likeness.within2 = likeness.comparison.value("within2").toDouble();
    return likeness;
}

Likeness likenessToReference(const CaptureResult& capture, const QString& name, const CaptureSettings& referenceSettings)
{
    BitmapPtr reference = referenceScreenshot(name, referenceSettings);
    // A failed reference gives an empty Likeness, with within2 of 0.
    if (!reference) return {};
    return likenessTo(capture, *reference);
}
