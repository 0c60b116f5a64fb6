#pragma once

#include "capture/TSPage.h"
#include "engine/WebView.h"
#include "capture/CaptureOptions.h"
#include "jobs/ProgressHandler.h"
#include "jobs/JobGroup.h"
#include "model/Result.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <vector>

class WebView;

// Where the time of a capture went, for measuring, and how many of the boxes
// elements paint became shapes; filled on the main thread.
struct CaptureStats {
    int elements = 0;
    int screenshots = 0;
    double screenshotSeconds = 0; // rendering, transfer and decoding
    double pageCallSeconds = 0;   // showing elements and reading the page
    double setupSeconds = 0;      // reading the page's tree and planning, before the first layer
    int boxes = 0;                // elements whose own painting includes a box (with shapes)
    int boxShapes = 0;            // of them, those whose box became a shape layer
    int shapeLayers = 0;          // shape layers in the finished document (a border beside a background is one of its own)
};

// What a layered capture gives: the finished layer tree, whether layers
// were left out for the size limit, and where the time went.
struct CaptureOutcome {
    PagePtr page;
    bool sizeLimitReached = false;
    CaptureStats stats;
    // What the user should know about the document (layers flattened to
    // fit the file format).
    QStringList warnings;
};

// Drives one capture from a loaded page to a finished layer tree: prepares
// the page, builds its element layers in painting order, renders every
// element alone on the main thread (one operation per element), crops the
// bitmaps on the job's own queue, tidies the tree and hands it to the
// completion.
//
// Use from the main thread: create with std::make_shared, set the options
// and the progress handler, then run(); the job installs its own handlers.
// With a page queue of its own (setPageQueue) the page's operations run
// there instead of on the main thread, and the job is used from the one
// thread that calls run() while that queue is suspended.
class CaptureJob : public JobGroup {
public:
    using Completion = std::function<void(Result<CaptureOutcome>)>;

    PagePtr page() const { return page_; }
    void setProgressHandler(std::shared_ptr<ProgressHandler> handler) { progress_ = std::move(handler); }
    const CaptureOptions& options() const { return options_; }
    void setOptions(const CaptureOptions& options) { options_ = options; }
    const CaptureStats& stats() const { return stats_; }
    // The serial queue (width 1) that renders the page's elements: the main
    // queue unless set. It must outlive the job.
    void setPageQueue(OperationQueue* queue) { pageQueue_ = queue; }

    // Starts the capture of the page in `view`, which must have finished
    // loading; `size` is the area to capture in page pixels (the viewport,
    // or the whole document). `completion` runs exactly once on a worker
    // thread, with the finished tree or the error that ended the capture;
    // `ended` (optional) runs after it, once the job has let go of its work.
    void run(WebView& view, Size size, Completion completion, std::function<void()> ended = {});
    // Whether the layers' pixel data is above the size limit.
    bool sizeLimitReached() const;

private:
    // One element of a batch: its layer, its index in capture order and the
    // rectangle it is cut from, in whole page pixels.
    // Element handles in the order their own painting is layered (the tree
    // in pre-order).
    std::vector<int> paintOrder_;

    struct Member {
        std::shared_ptr<TSPageLayer> layer;
        int index = 0;
        Rect rect;
        bool pinned = false; // painted where the scroll position says
    };
    // A layer's pixels: the painted part of a rectangle of a rendering
    // (null when nothing there is painted) and where it lies in it.
    struct LayerCut {
        BitmapPtr pixels;
        Point offset;
    };

    void fail(const Error& error);
    bool skippedForSize();
    void registerOneAtATime(const LayerList& layers);
    void registerBatches(const LayerList& layers);
    void captureBatch(const std::vector<Member>& members);
    static LayerCut paintedCut(const Bitmap& rendering, const Rect& rect);
    void addBitmap(const Member& member, const LayerCut& cut, const std::optional<TextFacts>& text,
                   const std::optional<BoxFacts>& box);
    Status renderMembers(const std::vector<Member>& members, const std::function<void(int, const LayerCut&)>& take);
    // The most page pixels one rendering of a band may cover at this scale.
    double maxBandArea() const;
    Result<LayerCut> renderInPieces(const Rect& rect, WebView::Scrolling scrolling);
    // Renders one part of the members' boxes as a layer of its own, named
    // for the part; with `facts` (one per member), a part that shows the
    // box they describe becomes that shape.
    Status renderPart(const std::vector<Member>& members, TSPage::BoxPart part,
                      const std::vector<std::optional<BoxFacts>>& facts = {});
    void offerShape(const std::shared_ptr<TSLayer>& bitmap, const LayerShape& shape, bool counted);
    static std::vector<int> elementsOf(const std::vector<Member>& members);
    void complete(Result<CaptureOutcome> result);
    void captureElement(const std::shared_ptr<TSPageLayer>& layer, int index);
    // Renders each element of the paint-order plan that becomes one layer.
    void registerFlattening();
    void captureFlattened(int element);
    // An element with a backdrop filter: its layer holds what the page shows
    // in its place (the filtered backdrop under the element's own painting),
    // cut to the shape of the element's own painting.
    void captureBackdrop(const Member& member);
    Rect rectangleFor(const TSPageLayer& layer, const ElementBounds& bounds) const;
    // The rectangle of the page as it is styled now, on a clear background
    // or on the page's own white one.
    // Pinned (fixed, sticky) content is rendered without scrolling.
    Result<BitmapPtr> render(const Rect& rect, WebView::Scrolling scrolling, bool withBackground = false);
    void finishCapture(int count);
    void startWork(double amount);
    void worked(double amount);
    void setMessage(const QString& message);
    void layersDone(int layers);
    OperationQueue& pageQueue();

    PagePtr page_;
    OperationQueue* pageQueue_ = nullptr;
    std::shared_ptr<ProgressHandler> progress_;
    WebView* view_ = nullptr;
    Size size_;
    // What the outcome says about the page besides its layers.
    QStringList notes_;
    CaptureOptions options_;
    float scale_ = 1.0f;
    Completion completion_;
    CaptureStats stats_;
    std::atomic<int> boxes_{0};
    std::atomic<int> boxShapes_{0};
    // Where the page paints in another order than the layer tree.
    PaintOrderPlan plan_;
    // The renderings of the plan's flattened elements, whole-page sized.
    std::mutex flattenedLock_;
    std::map<int, LayerCut> flattened_;
    // Layers rendered or passed over so far (page queue only).
    int layersDone_ = 0;
    // Bytes of layer pixels kept so far, counted as each layer is cut.
    int64_t layerBytes_ = 0;
    bool skippedForLimit_ = false;
};

using CaptureJobPtr = std::shared_ptr<CaptureJob>;
