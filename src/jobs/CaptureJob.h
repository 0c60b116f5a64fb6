#pragma once

#include "jobs/ProgressHandler.h"
#include "capture/TSPage.h"
#include "jobs/ZNJob.h"

#include <functional>
#include <memory>
#include <vector>

class WebView;

// Where the time of a capture went, for measuring; filled on the main thread.
struct CaptureStats {
    int elements = 0;
    int screenshots = 0;
    double screenshotSeconds = 0; // rendering, transfer and decoding
    double pageCallSeconds = 0;   // showing elements and reading the page
};

// Drives one capture from a loaded page to a finished layer tree: prepares
// the page, builds its element layers in painting order, renders every
// element alone on the main thread (one operation per element), crops the
// bitmaps on the job's own queue, tidies the tree and calls the completion,
// which writes the document.
//
// Use from the main thread: create with std::make_shared, set the options,
// runForWebView(), then install fail and clean-up handlers (not a success
// handler: the job installs its own).
class CaptureJob : public ZNJob {
public:
    static constexpr int64_t defaultSizeLimit = 300LL * 1024 * 1024;

    PagePtr page() const { return page_; }
    void setProgressHandler(std::shared_ptr<ProgressHandler> handler) { progress_ = std::move(handler); }
    int64_t sizeLimit() const { return sizeLimit_; }
    void setSizeLimit(int64_t bytes) { sizeLimit_ = bytes; }
    bool createTextLayers() const { return createTextLayers_; }
    void setCreateTextLayers(bool on) { createTextLayers_ = on; }
    int maxLayerDepth() const { return maxLayerDepth_; }
    void setMaxLayerDepth(int depth) { maxLayerDepth_ = depth; }
    float scale() const { return scale_; }
    void setScale(float scale) { scale_ = scale; }
    // Render each element with a screenshot of its own instead of many
    // isolated elements per screenshot (slower; the layers are the same).
    bool oneAtATime() const { return oneAtATime_; }
    void setOneAtATime(bool on) { oneAtATime_ = on; }
    const CaptureStats& stats() const { return stats_; }

    // Starts the capture of the page in `view`, which must have finished
    // loading; `size` is the area to capture in page pixels (the viewport,
    // or the whole document). onPsdAvailable runs on a worker thread with
    // the finished tree in page().
    void runForWebView(WebView& view, Size size, std::function<void()> onPsdAvailable);
    // Whether the layers' pixel data is above the size limit.
    bool sizeLimitReached() const;

private:
    // One element of a batch: its layer, its index in capture order and the
    // rectangle it is cut from, in whole page pixels.
    struct Member {
        std::shared_ptr<TSPageLayer> layer;
        int index = 0;
        Rect rect;
    };

    void fail(const Error& error);
    bool skippedForSize(int index) const;
    void registerOneAtATime(const LayerList& layers);
    void registerBatches(const LayerList& layers);
    void captureBatch(const std::vector<Member>& members, int count);
    void addBitmap(const Member& member, BitmapPtr image, const std::optional<TextFacts>& text);
    void captureElement(const std::shared_ptr<TSPageLayer>& layer, int index, int count);
    Rect rectangleFor(const TSPageLayer& layer, const ElementBounds& bounds) const;
    Result<BitmapPtr> render(const Rect& rect);
    void finishCapture(const std::function<void()>& onPsdAvailable, int count);
    void startWork(double amount);
    void worked(double amount);
    void setMessage(const QString& message);

    PagePtr page_;
    std::shared_ptr<ProgressHandler> progress_;
    WebView* view_ = nullptr;
    Size size_;
    int64_t sizeLimit_ = defaultSizeLimit;
    bool createTextLayers_ = false;
    int maxLayerDepth_ = 5;
    float scale_ = 1.0f;
    bool oneAtATime_ = false;
    CaptureStats stats_;
};

using CaptureJobPtr = std::shared_ptr<CaptureJob>;
