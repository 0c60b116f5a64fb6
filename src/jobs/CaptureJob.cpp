/*
 * Runs one capture. It prepares the page, then queues one main-thread operation per element layer.
 * Each operation renders its element's rectangle into a bitmap and queues an autocrop on the job's
 * own queue. The success handler then tidies the finished tree. Failures while preparing go
 * through fail(). Failures per element go through setError(), which cancels the operations still
 * pending so the fail handler runs. Progress counts one unit for preparation, one per element and
 * count / 50 for finishing.
 */
#include "CaptureJob.h"

#include "TextLayerExtraction.h"
#include "WebView.h"

#include <algorithm>

namespace {

// The least margin around an element's box: shadows and outlines within it
// need no measuring.
constexpr double kMinimumMargin = 200;

Error engineError(const EngineError& error)
{
    // Every engine failure becomes code 1 in the "Engine" domain, keeping the engine's message as
    // the text shown.
    return Error(QStringLiteral("Engine"), 1, error.message);
}

} // namespace

void CaptureJob::runForWebView(WebView& view, Size size, std::function<void()> onPsdAvailable)
{
    view_ = &view;
    size_ = size;
    // Each queued closure holds this pointer, so the job stays alive until its last operation has
    // run.
    auto self = std::static_pointer_cast<CaptureJob>(shared_from_this());

    auto page = TSPage::create(view, size);
    if (!page) return fail(engineError(page.error()));
    page_ = *page;
    // The page's dimensions are stored scaled, so the layer tree is in output pixels while `size_`
    // stays in page pixels.
    page_->setWidth(int32_t(float(page_->width()) * scale_));
    page_->setHeight(int32_t(float(page_->height()) * scale_));
    startWork(1.0);

    auto refusal = page_->errors();
    if (!refusal) return fail(engineError(refusal.error()));
    // The outer check is whether reading the page's errors succeeded; the inner one is whether the
    // page reported a refusal.
    if (refusal->has_value()) return fail(Error::tessary(Error::PageRefusedCapture, **refusal));
    if (Status built = page_->createLayers(); !built) return fail(engineError(built.error()));

    const LayerList layers = page_->allLayers();
    const int count = int(layers.size());
    // One unit per element plus count / 50 units for finishCapture. For example, 120 elements give
    // 122 units, of which finishCapture reports the last 2.
    startWork(double(count + count / 50));
    worked(1.0);
    for (int i = 0; i < count; ++i) {
        auto layer = std::static_pointer_cast<TSPageLayer>(layers[i]);
        // The main queue runs these one per event-loop pass, in the order of the layer list.
        operation(Operation::create([self, layer, i, count] { self->captureElement(layer, i, count); }),
            OperationQueue::mainQueue());
    }
    // The success handler is installed only after every element operation is registered, so the
    // finish step waits for all of them.
    onSuccess([self, onPsdAvailable, count] { self->finishCapture(onPsdAvailable, count); });
    start();
}

// The page refused (or failed) to be prepared: the job still finishes, from
// the main thread's event loop, so that the caller's handlers installed after
// this call see the error.
void CaptureJob::fail(const Error& error)
{
    setError(error);
    auto self = shared_from_this();
    // Because the handlers are not yet installed, start() only resumes the queue; the finish step
    // is queued once the caller installs a handler. setError has already cancelled anything
    // registered.
    operation(Operation::create([self] { self->start(); }), OperationQueue::mainQueue());
}

bool CaptureJob::sizeLimitReached() const
{
    // False while no page exists.
    return page_ && page_->length() > sizeLimit_;
}

Rect CaptureJob::rectangleFor(const TSPageLayer& layer, const ElementBounds& bounds) const
{
    const Rect view{0, 0, size_.width, size_.height};
    if (layer.tagName() == QLatin1String("BODY") || layer.tagName() == QLatin1String("HTML")) return view;
    // The margin is the overflow rounded up, but never under 200. For example, an overflow of
    // 250.3 gives 251 and an overflow of 40 gives 200.
    const double margin = std::max(kMinimumMargin, std::ceil(bounds.overflow));
    return bounds.box.grownBy(margin, margin).intersected(view);
}

void CaptureJob::captureElement(const std::shared_ptr<TSPageLayer>& layer, int index, int count)
{
    // The limit is checked only at indices 0–9 and at multiples of 20. Index 25 is never skipped,
    // while index 40 is skipped once the limit is reached.
    if ((index < 10 || index % 20 == 0) && sizeLimitReached()) return;
    setMessage(QStringLiteral("Capturing layer %1 of %2...").arg(index + 1).arg(count));
    auto shown = page_->showAndMeasure(*layer, createTextLayers_);
    if (!shown) return setError(engineError(shown.error()));
    const Rect rect = rectangleFor(*layer, shown->bounds);
    // An element wholly outside the captured area gets no bitmap but still counts as worked.
    if (!rect.isEmpty()) {
        auto image = view_->imageForRect(rect, false, scale_);
        if (!image) return setError(engineError(image.error()));
        auto bitmap = std::make_shared<TSLayer>(*image);
        bitmap->setName(layer->name());
        bitmap->setPosition({rect.x * scale_, rect.y * scale_});
        // The bitmap goes ahead of the element's existing child layers.
        layer->mutableChildren().insert(layer->mutableChildren().begin(), bitmap);
        if (shown->text)
            if (const auto info = typeToolInfoFor(*shown->text, scale_)) bitmap->additionalLayerInformation().push_back(info->data());
        // The crop runs on the job's own queue and is registered from a running operation, so the
        // finish step also waits for it.
        operation(Operation::create([bitmap] { bitmap->autocrop(); }));
    }
    worked(1.0);
}

void CaptureJob::finishCapture(const std::function<void()>& onPsdAvailable, int count)
{
    // A single top-level group is unwrapped: its children become the page's top level.
    if (page_->children()->size() == 1) {
        const LayerPtr root = page_->children()->front();
        page_->setChildren(*root->children());
    }
    page_->pruneEmptyLayers();
    page_->replaceGroupsWithOnlyOneSubLayer();
    page_->flattenGroupsDeeperThan(maxLayerDepth_);
    setMessage(QStringLiteral("Saving PSD"));
    if (onPsdAvailable) onPsdAvailable();
    // These are the remaining count / 50 units reserved in runForWebView.
    worked(double(count / 50));
}

void CaptureJob::startWork(double amount)
{
    if (progress_) progress_->startWork(amount);
}

void CaptureJob::worked(double amount)
{
    if (progress_) progress_->worked(amount);
}

void CaptureJob::setMessage(const QString& message)
{
    if (progress_) progress_->setMessage(message);
}
