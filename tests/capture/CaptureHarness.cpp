#include "CaptureHarness.h"

#include "capture/PageSettling.h"
#include "engine/PngCodec.h"
#include "psd/PsdFileFormat.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>

#include <mutex>

namespace {

constexpr auto kLoadBound = std::chrono::seconds(30);

QString outputPath(const QString& fileName)
{
    QDir dir(QStringLiteral(TESSARY_CAPTURE_OUTPUT));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(fileName);
}

QString baseName(const QString& fixture, const CaptureSettings& settings)
{
    QString name = QFileInfo(fixture).completeBaseName();
    if (settings.scale != 1) name += QStringLiteral("@%1x").arg(settings.scale);
    if (settings.fullHeight) name += QStringLiteral("-full");
    if (settings.oneAtATime) name += QStringLiteral("-alone");
    return name;
}

std::unique_ptr<WebView> loadedPage(const QString& name, const CaptureSettings& settings)
{
    auto page = sharedBrowser().newPage();
    if (!page) {
        ADD_FAILURE() << "no page: " << page.message().toStdString();
        return nullptr;
    }
    std::unique_ptr<WebView> view = std::move(*page);
    EXPECT_TRUE(view->setFrameSize({double(settings.width), double(settings.height)}).ok());
    Status loaded = view->loadAndWait(QUrl::fromLocalFile(fixturePath(name)), kLoadBound);
    if (!loaded) {
        ADD_FAILURE() << "could not load " << name.toStdString() << ": " << loaded.message().toStdString();
        return nullptr;
    }
    waitForPageToSettle(*view);
    return view;
}

Size captureSize(WebView& view, const CaptureSettings& settings)
{
    Size size{double(settings.width), double(settings.height)};
    if (settings.fullHeight)
        if (auto document = view.documentSize()) size.height = std::floor(document->height);
    return size;
}

} // namespace

QString fixturePath(const QString& name)
{
    return QDir(QStringLiteral(TESSARY_CAPTURE_FIXTURES)).filePath(name);
}

CaptureResult captureFixture(const QString& name, const CaptureSettings& settings)
{
    CaptureResult result;
    std::unique_ptr<WebView> view = loadedPage(name, settings);
    if (!view) return result;

    auto job = std::make_shared<CaptureJob>();
    job->setScale(settings.scale);
    job->setCreateTextLayers(settings.textLayers);
    job->setMaxLayerDepth(settings.maxDepth);
    job->setOneAtATime(settings.oneAtATime);
    std::mutex lock;
    QByteArray document;
    bool written = false;
    std::weak_ptr<CaptureJob> weak = job;
    job->runForWebView(*view, captureSize(*view, settings), [&, weak] {
        auto self = weak.lock();
        std::lock_guard guard(lock);
        result.page = self->page();
        result.sizeLimitReached = self->sizeLimitReached();
        if (self->page()->children()->empty()) return;
        if (auto error = PsdFileFormat::write(*self->page(), document)) ADD_FAILURE() << error->toStdString();
        written = true;
    });
    QEventLoop loop;
    job->onFail([&, weak] {
        std::lock_guard guard(lock);
        result.error = weak.lock()->error();
    });
    job->onCleanup([&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
    loop.exec();
    job.reset();
    if (settings.afterCapture) settings.afterCapture(*view);

    std::lock_guard guard(lock);
    if (written) {
        result.psdPath = outputPath(baseName(name, settings) + QStringLiteral(".psd"));
        QFile file(result.psdPath);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(document);
    }
    return result;
}

BitmapPtr referenceScreenshot(const QString& name, const CaptureSettings& settings)
{
    std::unique_ptr<WebView> view = loadedPage(name, settings);
    if (!view) return nullptr;
    view->evaluateWebScript(QStringLiteral(
        "(() => { const s = document.createElement('style');"
        " s.textContent = '*, *::before, *::after { transition: none !important; }';"
        " document.documentElement.appendChild(s); document.getAnimations().forEach(a => a.pause()); })()"));
    view->disableScrollbars();
    const Size size = captureSize(*view, settings);
    auto image = view->imageForRect({0, 0, size.width, size.height}, true, settings.scale);
    if (!image) {
        ADD_FAILURE() << image.message().toStdString();
        return nullptr;
    }
    return *image;
}

QString savePng(const Bitmap& bitmap, const QString& fileName)
{
    const QString path = outputPath(fileName);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    auto png = PngCodec::encode(bitmap);
    EXPECT_TRUE(png.ok());
    if (png) file.write(*png);
    return path;
}

QJsonObject runReader(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(300000);
    const QByteArray out = process.readAllStandardOutput();
    if (process.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(out).object();
}

QJsonObject compareWithReference(const QString& psdPath, const QString& referencePng, const QString& diffPng)
{
    return runReader(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(TESSARY_READERS_DIR "/psd_compare.py"), psdPath, referencePng, diffPng});
}
