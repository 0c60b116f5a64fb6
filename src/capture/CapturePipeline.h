#pragma once

#include "capture/CaptureJob.h"
#include "capture/CaptureOptions.h"
#include "capture/PhaseTimings.h"
#include "model/Bitmap.h"
#include "model/Result.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class OperationQueue;
class ProgressHandler;
class WebView;

// The one way from a page to its capture, shared by every front end:
// load -> prepare (settle, size) -> render a flat image or capture layers.
//
//     CapturePipeline pipeline(view, options);
//     if (Status s = pipeline.load(url); !s) ...      // or a page already shown
//     if (Status s = pipeline.prepare(true); !s) ...
//     auto outcome = pipeline.captureLayersAndWait(progress);
//
// Use from the main thread; the web view must outlive the pipeline and
// any capture it started. With a page queue of its own (setPageQueue) the
// pipeline may be used from any one thread instead, so that several pages
// are captured at once, each from its own thread and with its own browser.
class CapturePipeline {
public:
    CapturePipeline(WebView& view, CaptureOptions options);

    const CaptureOptions& options() const { return options_; }
    // Captures render the page's elements on `queue`, a serial queue (width
    // 1) other than the main queue that outlives every capture, instead of
    // on the main thread. The pipeline suspends it while a capture starts.
    void setPageQueue(OperationQueue* queue) { pageQueue_ = queue; }
    // A page that is to be captured in layers gets the page scripts while
    // it settles (prepare), rather than when the capture starts.
    void setPreloadsPageScripts(bool preload) { preloadScripts_ = preload; }
    // Notes for the user about a capture that goes on anyway ("... did not
    // finish loading; capturing what has loaded").
    const QStringList& warnings() const { return warnings_; }
    // Where the time of loading, preparing and capturing went, phase by phase.
    PhaseTimings& timings() { return *timings_; }

    // Loads `url` at the viewport's size, shown as the options' setup says,
    // and waits up to the load timeout. A document the server answers with
    // an error status gets a warning ("the server answered 404 Not Found"),
    // or is an error when the options say so.
    // A page still waiting for a slow resource (a stalled script or font
    // host) whose document is there is captured as far as it has come, with
    // a warning; a failed load is an error ("could not load <url>: ...").
    [[nodiscard]] Status load(const QUrl& url);
    // Whether a page whose load has not finished can be captured as it is.
    static bool canCaptureWhileLoading(WebView& view);

    // Makes the loaded page ready: it is laid out at the viewport's size and
    // pixel ratio; a page that has just loaded (or is captured at its whole
    // height, or has a new pixel ratio) gets a bounded time to settle; for
    // its whole height it is scrolled through as a reader would (unless
    // switched off), and the area to capture is measured. A page cut short
    // by the scrolling limits gets a warning.
    [[nodiscard]] Status prepare(bool justLoaded);
    // The area prepare() measured, in CSS pixels.
    Size captureSize() const { return size_; }

    // The prepared page as one image at the chosen scale, unpainted parts
    // transparent.
    Result<BitmapPtr> renderImage();
    Result<QByteArray> renderPng();

    // Starts the layered capture of the prepared page. `completion` runs
    // exactly once, on a worker thread: with the outcome, or with the error
    // that ended the capture; `ended` after it. The job is returned for
    // cancelling.
    CaptureJobPtr captureLayers(std::shared_ptr<ProgressHandler> progress, CaptureJob::Completion completion,
                                std::function<void()> ended = {});
    // The same, waiting until the job has ended: in a local event loop, or
    // with a page queue of its own, simply blocking the calling thread. A
    // page that goes on to another document by itself during the capture
    // (a refresh, a redirect) is captured again once that one has loaded,
    // with a warning.
    Result<CaptureOutcome> captureLayersAndWait(std::shared_ptr<ProgressHandler> progress = nullptr);

private:
    // How often a page may go on to another document during a capture
    // before it is given up.
    static constexpr int kMostMoves = 3;

    Status prepareOnce(bool justLoaded);
    Status checkStatus();
    Status runAfterLoad();
    Result<CaptureOutcome> captureOnceAndWait(std::shared_ptr<ProgressHandler> progress);

    WebView& view_;
    CaptureOptions options_;
    QStringList warnings_;
    Size size_;
    OperationQueue* pageQueue_ = nullptr;
    bool preloadScripts_ = false;
    int document_ = 0; // the page's document when it was prepared
    std::shared_ptr<PhaseTimings> timings_ = std::make_shared<PhaseTimings>();
};
