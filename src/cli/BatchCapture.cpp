#include "cli/BatchCapture.h"

#include "cli/Interruption.h"
#include "cli/LoadedPage.h"
#include "jobs/OperationQueue.h"
#include "model/FileNames.h"
#include "psd/PsdExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// The names given out in one folder during a run.
class FolderNames {
public:
    explicit FolderNames(const QString& folder) : folder_(folder) {}

    // A free path for a document named `base` with `extension`, kept from every other page
    // of the run until released, and from other programs writing into the
    // same folder at the same time: the name is claimed by creating an
    // empty file under it, which the document then replaces.
    QString reserve(const QString& base, const QString& extension)
    {
        std::lock_guard guard(lock_);
        for (;;) {
            const QString name = FileNames::freeName(base, extension, [this](const QString& candidate) {
                return taken_.contains(candidate) || QFileInfo::exists(folder_.filePath(candidate));
            });
            QFile claim(folder_.filePath(name));
            if (!claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                // Taken by someone else since we looked, or not creatable:
                // the writer will say why if it cannot write either.
                if (QFileInfo::exists(claim.fileName())) continue;
            }
            taken_.insert(name);
            return claim.fileName();
        }
    }

    // Gives the name back; its claim is removed unless a document is there.
    void release(const QString& path)
    {
        std::lock_guard guard(lock_);
        taken_.remove(QFileInfo(path).fileName());
        if (QFileInfo(path).size() == 0) QFile::remove(path);
    }

private:
    QDir folder_;
    std::mutex lock_;
    QSet<QString> taken_;
};

// What the progress line calls a page until its title is known.
QString pageLabel(const QUrl& url)
{
    if (url.isLocalFile()) return url.fileName();
    return url.toDisplayString(QUrl::RemoveScheme | QUrl::StripTrailingSlash).mid(2);
}

// A browser of one worker of the run, serving its pages in turn, each in a
// browser context of its own; started again after it quit (a crash) and
// after kPagesPerBrowser pages, so that nothing it gathers grows for ever.
// Lives on the worker's thread (a browser ends with the thread that started
// it).
class WorkerBrowser {
public:
    static constexpr int kPagesPerBrowser = 50;

    explicit WorkerBrowser(const PageOptions& options) : options_(options) {}

    // The browser for the next page, and the time it took to start (zero
    // when it was running already).
    Result<std::shared_ptr<Browser>> next(std::chrono::steady_clock::duration& started)
    {
        started = {};
        if (browser_ && (!browser_->isRunning() || served_ >= kPagesPerBrowser)) browser_.reset();
        if (!browser_) {
            const auto began = std::chrono::steady_clock::now();
            auto launched = LoadedPage::launchBrowser(options_);
            if (!launched) return launched.error();
            browser_ = std::move(*launched);
            served_ = 0;
            started = std::chrono::steady_clock::now() - began;
        }
        ++served_;
        return browser_;
    }

private:
    const PageOptions& options_;
    std::shared_ptr<Browser> browser_;
    int served_ = 0;
};

void capturePage(const BatchOptions& options, FolderNames& names, PageResult& result, const std::shared_ptr<CliProgress::Page>& progress,
                 WorkerBrowser& worker)
{
    PageOptions page = options.page;
    page.url = result.url;
    page.output.clear();
    if (Interruption::signal()) {
        result.error = QStringLiteral("interrupted");
        return;
    }
    std::chrono::steady_clock::duration started;
    auto browser = worker.next(started);
    if (!browser) {
        result.error = browser.message();
        return;
    }
    // Declared first: the capture's operations run here until it has ended.
    OperationQueue pageQueue(OperationQueue::Start::Running, 1);
    auto loaded = LoadedPage::openIn(*browser, page, &result.warnings, started, WebView::Context::OwnContext);
    if (!loaded) {
        result.error = loaded.message();
        return;
    }
    const auto title = (*loaded)->view().mainFrameTitle();
    if (progress && title && !title->simplified().isEmpty()) progress->setName(title->simplified());
    CapturePipeline& pipeline = (*loaded)->pipeline();
    pipeline.setPageQueue(&pageQueue);
    auto outcome = pipeline.captureLayersAndWait(progress);
    if (Interruption::signal()) {
        result.error = QStringLiteral("interrupted");
        return;
    }
    if (!outcome) {
        result.error = outcome.message();
        return;
    }
    // A document too large for a PSD file is named as the large format's.
    const QString extension = PsdFileFormat::isLarge(*outcome->page, options.write) ? QStringLiteral(".psb") : QStringLiteral(".psd");
    const QString path = names.reserve(FileNames::proposedFileName(title ? std::optional(*title) : std::nullopt, result.url.toString()),
                                       extension);
    if (Status written = PsdExport::write(*outcome->page, path, options.write); !written) {
        names.release(path);
        result.error = written.message();
        return;
    }
    result.path = path;
    result.cut = outcome->sizeLimitReached;
    if (const QString note = PsdExport::formatNote(*outcome->page, path); !note.isEmpty()) result.warnings << note;
}

} // namespace

std::vector<PageResult> captureAll(const BatchOptions& options, const std::shared_ptr<CliProgress>& progress)
{
    std::vector<PageResult> results;
    for (const QUrl& url : options.page.urls) results.push_back(PageResult{url, {}, {}, false, {}});
    FolderNames names(options.folder);
    if (progress) progress->setPageCount(int(results.size()));
    std::atomic<size_t> next{0};
    const auto work = [&] {
        WorkerBrowser browser(options.page);
        for (size_t i = next++; i < results.size(); i = next++) {
            if (Interruption::signal()) {
                results[i].error = QStringLiteral("interrupted");
                continue;
            }
            auto page = progress ? progress->startPage(pageLabel(results[i].url)) : nullptr;
            capturePage(options, names, results[i], page, browser);
            if (page) page->done();
        }
    };
    // Each thread launches its browser and lives as long as it does.
    std::vector<std::thread> threads;
    const size_t count = std::min(results.size(), size_t(std::max(1, options.jobs)));
    for (size_t i = 0; i < count; ++i) threads.emplace_back(work);
    for (std::thread& thread : threads) thread.join();
    return results;
}
