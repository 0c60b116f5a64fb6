#pragma once

#include "capture/BandRenderer.h"
#include "capture/BoxFacts.h"
#include "capture/CaptureStats.h"
#include "capture/PageScript.h"
#include "capture/PageToDocument.h"
#include "capture/PhaseTimings.h"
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
    // Where the capture's time goes, phase by phase (added to those given).
    void setTimings(std::shared_ptr<PhaseTimings> timings) { timings_ = std::move(timings); }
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
    // Element handles in the order their own painting is layered (the tree
    // in pre-order).
    std::vector<int> paintOrder_;

    // One element of a batch: its layer, its index in capture order and
    // what rendering it needs.
    struct Member {
        std::shared_ptr<TSPageLayer> layer;
        int index = 0;
        RenderedMember rendered;
    };

    void fail(const Error& error);
    bool skippedForSize();
    void registerOneAtATime(const LayerList& layers);
    void registerBatches(const LayerList& layers);
    void captureBatch(const std::vector<Member>& members);
    void addBitmap(const Member& member, const LayerCut& cut, const std::optional<TextFacts>& text,
                   const std::optional<BoxFacts>& box);
    // Where a member's cut lies in the document.
    Point positionOf(const Member& member, const LayerCut& cut) const;
    // Renders one part of the members' boxes as a layer of its own, named
    // for the part; with `facts` (one per member), a part that shows the
    // box they describe becomes that shape.
    Status renderPart(const std::vector<Member>& members, BoxPart part, const std::vector<std::optional<BoxFacts>>& facts = {});
    void offerShape(const std::shared_ptr<TSLayer>& bitmap, const LayerShape& shape, bool counted);
    static std::vector<int> elementsOf(const std::vector<Member>& members);
    static std::vector<RenderedMember> renderedOf(const std::vector<Member>& members);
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
    void finishCapture(int count);
    void startWork(double amount);
    void worked(double amount);
    void setMessage(const QString& message);
    void layersDone(int layers);
    OperationQueue& pageQueue();
    // A call into the page, its time counted for `phase`.
    template <typename Call>
    auto pageCall(PhaseTimings::Phase phase, Call&& call);

    // The page's layer tree, and the page it is taken from while the job runs.
    PagePtr page_;
    std::unique_ptr<PageScript> script_;
    OperationQueue* pageQueue_ = nullptr;
    std::shared_ptr<ProgressHandler> progress_;
    // The area captured, in page pixels, and how it maps to the document's.
    Size size_;
    PageToDocument toDocument_;
    std::unique_ptr<BandRenderer> renderer_;
    // What the outcome says about the page besides its layers.
    QStringList notes_;
    CaptureOptions options_;
    Completion completion_;
    CaptureStats stats_;
    std::shared_ptr<PhaseTimings> timings_ = std::make_shared<PhaseTimings>();
    std::atomic<int> boxes_{0};
    std::atomic<int> boxShapes_{0};
    // Where the page paints in another order than the layer tree.
    PaintOrderPlan plan_;
    // The renderings of the plan's flattened elements, whole-page sized.
    std::mutex flattenedLock_;
    std::map<int, LayerCut> flattened_;
    // Layers rendered or passed over so far (page queue only).
    int layersDone_ = 0;
    // What the layers kept so far take in the document (PackedSize::storedBytes),
    // counted as each layer is cut.
    int64_t layerBytes_ = 0;
    bool skippedForLimit_ = false;
};

using CaptureJobPtr = std::shared_ptr<CaptureJob>;
