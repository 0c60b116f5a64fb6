#pragma once

#include "ProgressHandler.h"
#include "TSPage.h"
#include "ZNJob.h"

#include <functional>
#include <memory>

class WebView;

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

    // Starts the capture of the page in `view`, which must have finished
    // loading; `size` is the area to capture in page pixels (the viewport,
    // or the whole document). onPsdAvailable runs on a worker thread with
    // the finished tree in page().
    void runForWebView(WebView& view, Size size, std::function<void()> onPsdAvailable);
    // Whether the layers' pixel data is above the size limit.
    bool sizeLimitReached() const;

private:
    void fail(const Error& error);
    void captureElement(const std::shared_ptr<TSPageLayer>& layer, int index, int count);
    Rect rectangleFor(const TSPageLayer& layer, const ElementBounds& bounds) const;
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
};

using CaptureJobPtr = std::shared_ptr<CaptureJob>;
