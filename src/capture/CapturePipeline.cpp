/*
 * Carries one web view from navigation to a capture: load sizes the view, applies the setup, waits
 * for the document and runs the after-load steps; prepare settles the page, may scroll through it,
 * and measures the area; then either one flat image is rendered or a CaptureJob builds the layers.
 * Problems the capture survives become entries in warnings_. Each phase's time is added to
 * timings_, which the job shares. Both prepare and captureLayersAndWait start over when the page
 * moves on to another document by itself, at most kMostMoves times, judged against the document
 * number prepareOnce records. The waiting capture blocks on a condition variable when it has a
 * page queue of its own, and otherwise runs a local Qt event loop until the job's ended callback
 * fires.
 */
#include "capture/CapturePipeline.h"

#include "capture/PageScript.h"
#include "engine/Pacing.h"
#include "engine/PngCodec.h"
#include "engine/WebView.h"
#include "jobs/OperationQueue.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

// size_ reads options_ after the options have been moved in, which holds because options_ is
// declared before size_; captureSize() thus has the viewport before prepare() runs.
CapturePipeline::CapturePipeline(WebView& view, CaptureOptions options)
    : view_(view), options_(std::move(options)), size_(options_.viewport)
{
}

bool CapturePipeline::canCaptureWhileLoading(WebView& view)
{
    // A load that failed or timed out is still worth capturing when the view is loading and
    // already has a document.
    return view.isLoading() && view.hasDocument();
}

Status CapturePipeline::load(const QUrl& url)
{
    // The metrics are set before navigating so that the page is first laid out at the viewport and
    // pixel ratio it is captured at.
    if (Status sized = view_.setDeviceMetrics(options_.viewport, options_.scale); !sized) return sized;
    if (Status set = view_.applySetup(options_.setup, url); !set)
        return Error::engine(QStringLiteral("could not prepare the browser for %1: %2").arg(url.toString(), set.message()));
    Status loaded = timings_->time(PhaseTimings::Phase::Navigation, [&] { return view_.loadAndWait(url, options_.loadTimeout); });
    if (loaded) {
        if (Status status = checkStatus(); !status) return status;
        return runAfterLoad();
    }
    // A partial load returns success after one warning, skipping the status check and the
    // after-load steps.
    if (!canCaptureWhileLoading(view_))
        return Error::engine(QStringLiteral("could not load %1: %2").arg(url.toString(), loaded.message()));
    warnings_ << QStringLiteral("%1; capturing what has loaded").arg(loaded.message());
    return {};
}

Status CapturePipeline::runAfterLoad()
{
    const CaptureOptions::AfterLoad& steps = options_.afterLoad;
    if (!steps.style.isEmpty()) {
        // The style text is JSON-encoded, which turns it into a quoted JavaScript string literal,
        // so quotes or newlines in it cannot break the script; pages without a head get the style
        // on the root element.
        const QString add = QStringLiteral("(() => { const s = document.createElement('style'); s.textContent = %1; "
                                           "(document.head || document.documentElement).appendChild(s); })()")
                                .arg(QString::fromStdString(nlohmann::json(steps.style.toStdString()).dump()));
        auto added = view_.runScript(add);
        if (!added) return added.error();
        if (added->isException()) return Error::engine(QStringLiteral("the style could not be added: %1").arg(added->exception));
    }
    if (!steps.script.isEmpty()) {
        auto ran = view_.runScript(steps.script);
        if (!ran) return ran.error();
        if (ran->isException()) return Error::engine(QStringLiteral("the script failed: %1").arg(ran->exception));
    }
    if (!steps.waitForScript.isEmpty()) {
        // The double negation makes the expression a boolean, so the loop ends only on a true
        // result; it polls every 100 ms until the load timeout, counted from here, runs out.
        const QString test = QStringLiteral("!!(%1)").arg(steps.waitForScript);
        const auto giveUp = std::chrono::steady_clock::now() + options_.loadTimeout;
        for (;;) {
            auto ready = view_.runScript(test);
            if (!ready) return ready.error();
            if (ready->isException()) return Error::engine(QStringLiteral("--wait-for-js failed: %1").arg(ready->exception));
            if (ready->isValue() && ready->value == true) break;
            if (std::chrono::steady_clock::now() >= giveUp)
                return Error::engine(QStringLiteral("%1 did not become true within %2 s").arg(steps.waitForScript).arg(options_.loadTimeout.count()));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    if (steps.delay.count() > 0) std::this_thread::sleep_for(steps.delay);
    return {};
}

Status CapturePipeline::checkStatus()
{
    const auto [code, text] = view_.documentStatus();
    // Only status codes of 400 and above matter; with code 404 and text "Not Found" the answer
    // reads "the server answered 404 Not Found", and with empty text just "the server answered
    // 404".
    if (code < 400) return {};
    const QString answer = QStringLiteral("the server answered %1%2").arg(code).arg(text.isEmpty() ? QString() : QLatin1Char(' ') + text);
    if (options_.failOnHttpError)
        return Error::engine(QStringLiteral("%1 not captured: %2").arg(view_.mainFrameURL().toDisplayString(), answer));
    warnings_ << answer;
    return {};
}

Status CapturePipeline::prepare(bool justLoaded)
{
    // At most kMostMoves + 1 attempts run; the last one's status is returned whether or not it
    // succeeded, and each retry treats the new document as just loaded.
    for (int moves = 0;; ++moves) {
        const int document = view_.documentNumber();
        Status prepared = prepareOnce(justLoaded);
        if (prepared || moves == kMostMoves || !view_.movedOnFrom(document, Pacing::current().newsOfAMove)) return prepared;
        // The page went on to another document while it was made ready.
        if (Status loaded = view_.waitUntilLoaded(options_.loadTimeout); !loaded) return loaded;
        justLoaded = true;
    }
}

Status CapturePipeline::prepareOnce(bool justLoaded)
{
    // Images chosen for another pixel ratio are fetched again.
    const bool ratioChanged = view_.deviceScaleFactor() != options_.scale;
    if (Status sized = view_.setDeviceMetrics(options_.viewport, options_.scale); !sized) return sized;
    // A page that has been on screen has had its time for fonts and late
    // requests, except for the images it loads only when scrolled near.
    // The page scripts load while the page settles: evaluating them keeps
    // the page busy for a moment of what is mostly waiting.
    if (preloadScripts_) PageScript::preload(view_);
    if (justLoaded || options_.fullHeight || ratioChanged) timings_->time(PhaseTimings::Phase::Settling, [&] { view_.settle(); });
    // The area is floored to whole pixels: a 1024.7 × 768 viewport gives 1024 × 768.
    size_ = Size{std::floor(options_.viewport.width), std::floor(options_.viewport.height)};

    double limit = std::numeric_limits<double>::infinity();
    if (options_.fullHeight && options_.scrollThrough) {
        // Ends at rest at the top of the page.
        auto revealed = timings_->time(PhaseTimings::Phase::Reveal,
                                       [&] { return view_.reveal({options_.scrollMaxHeight, options_.scrollTimeLimit}); });
        if (!revealed) {
            warnings_ << QStringLiteral("could not scroll through the page (%1); capturing it as it is").arg(revealed.message());
        } else if (revealed->cut) {
            // The limit never falls below the viewport: a growing page cut at 500 px with a 768 px
            // viewport keeps 768 px.
            limit = std::max(options_.viewport.height, revealed->height);
            warnings_ << QStringLiteral("the page kept growing as it was scrolled; captured its first %1 px").arg(std::floor(limit));
        } else if (revealed->unseenFrom > 0) {
            warnings_ << QStringLiteral("the page was scrolled through as far as %1 px in the time allowed; what lies below is captured without being scrolled to")
                             .arg(std::floor(revealed->unseenFrom));
        }
    } else {
        // Charts that grow into place and entrance transitions end first.
        timings_->time(PhaseTimings::Phase::Rest, [&] { view_.waitForRest(); });
    }
    // Taken after settling and scrolling, so a move is judged against the document that was
    // actually prepared.
    document_ = view_.documentNumber();
    if (!options_.fullHeight) return {};
    auto document = view_.documentSize();
    if (!document) return document.error();
    // Without a cut the limit is infinite and the whole document height is kept: a 4200.5 px
    // document gives 4200.
    size_.height = std::floor(std::min(document->height, limit));
    return {};
}

Result<BitmapPtr> CapturePipeline::renderImage()
{
    // Scrollbars are turned off first so they do not appear in the rendered image.
    if (Status s = view_.disableScrollbars(); !s) return s.error();
    return timings_->time(PhaseTimings::Phase::Rendering,
                          [&] { return view_.imageForRect(Rect{0, 0, size_.width, size_.height}, false, options_.scale); });
}

Result<QByteArray> CapturePipeline::renderPng()
{
    auto image = renderImage();
    if (!image) return image.error();
    return timings_->time(PhaseTimings::Phase::Writing, [&] { return PngCodec::encode(**image); });
}

CaptureJobPtr CapturePipeline::captureLayers(std::shared_ptr<ProgressHandler> progress, CaptureJob::Completion completion,
                                             std::function<void()> ended)
{
    // A page that went on to another document took the capture's page with
    // it: say so rather than what broke on the way.
    completion = [view = &view_, completion = std::move(completion), document = document_](Result<CaptureOutcome> outcome) {
        if (!outcome && !outcome.error().is(Error::Cancelled) && view->movedOnFrom(document, Pacing::current().newsOfAMove))
            outcome = Error::tessary(Error::PageRefusedCapture,
                                     QStringLiteral("the page went on to %1 while it was captured; capture it again to capture that page")
                                         .arg(view->mainFrameURL().toDisplayString()));
        completion(std::move(outcome));
    };
    auto job = std::make_shared<CaptureJob>();
    job->setOptions(options_);
    job->setTimings(timings_);
    job->setProgressHandler(std::move(progress));
    // Without a page queue the job runs its page operations on the main thread, and no suspension
    // is needed.
    if (!pageQueue_) {
        job->run(view_, size_, std::move(completion), std::move(ended));
        return job;
    }
    // None of the page's operations starts before the job has registered them all.
    job->setPageQueue(pageQueue_);
    // The queue stays suspended for the whole of run(), so that operations registered early cannot
    // start before the later ones are in.
    pageQueue_->setSuspended(true);
    job->run(view_, size_, std::move(completion), std::move(ended));
    pageQueue_->setSuspended(false);
    return job;
}

Result<CaptureOutcome> CapturePipeline::captureLayersAndWait(std::shared_ptr<ProgressHandler> progress)
{
    for (int moves = 0;; ++moves) {
        auto outcome = captureOnceAndWait(progress);
        // Warnings from the job are kept only from a successful outcome.
        if (outcome) warnings_ << outcome->warnings;
        if (outcome || outcome.error().is(Error::Cancelled) || !view_.movedOnFrom(document_, Pacing::current().newsOfAMove)) return outcome;
        // The page went on to another document by itself (a refresh, a
        // redirect by script) and took the capture's page with it: the
        // page it settles on is captured instead.
        const QString address = view_.mainFrameURL().toDisplayString();
        // Three retries, which makes four captures, are allowed before the page is given up.
        if (moves == kMostMoves)
            return Error::tessary(Error::PageRefusedCapture,
                                  QStringLiteral("the page kept going on to other addresses while it was captured (last %1)").arg(address));
        warnings_ << QStringLiteral("the page went on to %1 while it was captured; captured that page").arg(address);
        if (Status loaded = view_.waitUntilLoaded(options_.loadTimeout); !loaded) return loaded.error();
        // prepare(true) may itself follow further moves before the next attempt.
        if (Status prepared = prepare(true); !prepared) return prepared.error();
    }
}

Result<CaptureOutcome> CapturePipeline::captureOnceAndWait(std::shared_ptr<ProgressHandler> progress)
{
    // Held by shared_ptr so the callbacks' copies keep it alive; the mutex guards result and
    // ended, which worker threads set.
    struct Shared {
        std::mutex lock;
        std::condition_variable changed;
        std::optional<Result<CaptureOutcome>> result;
        bool ended = false;
    };
    auto shared = std::make_shared<Shared>();
    auto completion = [shared](Result<CaptureOutcome> result) {
        std::lock_guard locked(shared->lock);
        shared->result = std::move(result);
    };
    CaptureJobPtr job;
    if (pageQueue_) {
        job = captureLayers(std::move(progress), completion, [shared] {
            std::lock_guard locked(shared->lock);
            shared->ended = true;
            shared->changed.notify_all();
        });
        std::unique_lock waiting(shared->lock);
        // This waits for ended rather than the result, because ended runs after the completion, so
        // the result is in place once it fires.
        shared->changed.wait(waiting, [&shared] { return shared->ended; });
        waiting.unlock();
    } else {
        QEventLoop loop;
        job = captureLayers(std::move(progress), completion,
            [&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
        loop.exec();
    }
    // The job is let go before the result is read.
    job.reset();
    std::lock_guard locked(shared->lock);
    // A job that ended without calling the completion counts as cancelled.
    if (!shared->result) return Error::tessary(Error::Cancelled, QStringLiteral("The capture was cancelled."));
    return std::move(*shared->result);
}
