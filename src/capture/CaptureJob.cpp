#include "capture/CaptureJob.h"

#include "capture/BatchPlanner.h"
#include "capture/LayerMoves.h"
#include "capture/ShapeLayerExtraction.h"
#include "capture/TextLayerExtraction.h"
#include "engine/WebView.h"
#include "model/AlphaMask.h"
#include "model/LayerBudget.h"
#include "model/PlusLighter.h"
#include "psd/PsdFileFormat.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// The least margin around an element's box: shadows and outlines within it
// need no measuring.
constexpr double kMinimumMargin = 200;
// A batch whose members lie far apart is rendered in bands when the empty
// area between them would cost more than another screenshot.
constexpr double kMaxEmptyArea = 2e6;
// The most layer records a PSD file holds (a group takes two), and the most
// pixels its document has either way (in its large format).
constexpr int64_t kMostLayerRecords = PsdFileFormat::maxLayerCount;
constexpr double kMostDocumentPixels = PsdFileFormat::maxLargeDimension;
// The most device pixels one band's rendering holds (64 MB), unless a
// single member is larger: on very tall pages a batch is rendered in bands
// of about this size rather than in one page-sized bitmap.
constexpr double kMaxBandDevicePixels = 16384.0 * 1024;

// Seconds spent in `work`, added to `total`.
template <typename Work>
auto timed(double& total, Work&& work)
{
    const auto begin = std::chrono::steady_clock::now();
    auto result = work();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return result;
}

Rect wholeOf(const Bitmap& bitmap)
{
    return {0, 0, double(bitmap.width()), double(bitmap.height())};
}

// The smallest rectangle of whole pixels holding `r`.
Rect snapped(const Rect& r)
{
    const double x = std::floor(r.x), y = std::floor(r.y);
    return {x, y, std::ceil(r.right()) - x, std::ceil(r.bottom()) - y};
}

} // namespace

CaptureJob::LayerCut CaptureJob::paintedCut(const Bitmap& rendering, const Rect& rect)
{
    const Rect painted = rendering.boundingRect(rect);
    if (painted.isEmpty()) return {};
    return {rendering.crop(painted), {painted.x - rect.x, painted.y - rect.y}};
}

void CaptureJob::run(WebView& view, Size size, Completion completion, std::function<void()> ended)
{
    view_ = &view;
    size_ = size;
    scale_ = float(options_.scale);
    // A page longer than a file holds is captured down to what it holds,
    // rather than captured whole and then refused when it is saved.
    if (size.height * scale_ > kMostDocumentPixels) {
        size_.height = std::floor(kMostDocumentPixels / scale_);
        notes_ << QStringLiteral("the page is %1 px tall, more than a PSD file holds at scale %2; captured its first %3 px")
                      .arg(size.height).arg(double(scale_)).arg(size_.height);
    }
    completion_ = std::move(completion);
    auto self = std::static_pointer_cast<CaptureJob>(shared_from_this());
    const std::weak_ptr<CaptureJob> weak = self;
    onFail([weak] {
        if (auto job = weak.lock())
            job->complete(job->error() ? *job->error() : Error::tessary(Error::Cancelled, QStringLiteral("The capture was cancelled.")));
    });
    if (ended) onCleanup(std::move(ended));
    const auto setupBegan = std::chrono::steady_clock::now();

    auto page = TSPage::create(view, size_);
    if (!page) return fail((page.error()));
    page_ = *page;
    page_->setWidth(int32_t(float(page_->width()) * scale_));
    page_->setHeight(int32_t(float(page_->height()) * scale_));
    startWork(1.0);

    auto refusal = page_->errors();
    if (!refusal) return fail((refusal.error()));
    if (refusal->has_value()) return fail(Error::tessary(Error::PageRefusedCapture, **refusal));
    if (Status built = page_->createLayers(); !built) return fail((built.error()));
    auto plan = timed(stats_.pageCallSeconds, [&] { return page_->paintOrderPlan(); });
    if (!plan) return fail(plan.error());
    plan_ = *plan;

    const LayerList layers = page_->allLayers();
    const int count = int(layers.size());
    for (const LayerPtr& layer : layers) paintOrder_.push_back(std::static_pointer_cast<TSPageLayer>(layer)->element());
    stats_.elements = count;
    startWork(double(count + count / 50));
    worked(1.0);
    if (options_.oneAtATime)
        registerOneAtATime(layers);
    else
        registerBatches(layers);
    registerFlattening();
    stats_.setupSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - setupBegan).count();
    if (error()) return fail(*error());
    onSuccess([weak, count] {
        if (auto job = weak.lock()) job->finishCapture(count);
    });
    start();
}

void CaptureJob::registerOneAtATime(const LayerList& layers)
{
    auto self = std::static_pointer_cast<CaptureJob>(shared_from_this());
    const int count = int(layers.size());
    for (int i = 0; i < count; ++i) {
        auto layer = std::static_pointer_cast<TSPageLayer>(layers[i]);
        operation(Operation::create([self, layer, i] { self->captureElement(layer, i); }), pageQueue());
    }
}

// Measures every element once, groups the elements that can share a
// screenshot and registers one page-queue operation per batch.
void CaptureJob::registerBatches(const LayerList& layers)
{
    auto self = std::static_pointer_cast<CaptureJob>(shared_from_this());
    const int count = int(layers.size());
    auto extents = timed(stats_.pageCallSeconds, [&] { return page_->measureAll(); });
    if (!extents) return setError((extents.error()));
    const Rect view{0, 0, size_.width, size_.height};
    std::vector<BatchCandidate> candidates;
    std::vector<Member> members;
    int nothingToPaint = 0;
    for (int i = 0; i < count; ++i) {
        auto layer = std::static_pointer_cast<TSPageLayer>(layers[i]);
        if (layer->element() < 0 || layer->element() >= int(extents->size())) continue;
        const ElementExtent& m = (*extents)[layer->element()];
        const bool alone = !m.alone.isEmpty();
        const Rect rect = m.empty ? Rect{} : snapped(alone ? rectangleFor(*layer, m.bounds) : m.extent.intersected(view)).intersected(view);
        if (rect.isEmpty()) {
            ++nothingToPaint;
            continue;
        }
        candidates.push_back({layer->element(), rect, alone});
        members.push_back({layer, i, rect, m.pinned});
    }
    if (nothingToPaint)
        operation(Operation::create([self, nothingToPaint] { self->layersDone(nothingToPaint); }), pageQueue());
    const TSPage& page = *page_;
    for (const Batch& batch : planBatches(candidates, [&page](int element) { return page.parentOf(element); })) {
        std::vector<Member> chosen;
        for (int m : batch.members) chosen.push_back(members[m]);
        operation(Operation::create([self, chosen] { self->captureBatch(chosen); }), pageQueue());
    }
}

double CaptureJob::maxBandArea() const
{
    return kMaxBandDevicePixels / (scale_ * scale_);
}

Result<BitmapPtr> CaptureJob::render(const Rect& rect, WebView::Scrolling scrolling, bool withBackground)
{
    ++stats_.screenshots;
    return timed(stats_.screenshotSeconds, [&] { return view_->imageForRect(rect, withBackground, scale_, scrolling); });
}

// Shows the batch's members together, renders them with as few screenshots
// as their positions allow and cuts each member's bitmap out.
void CaptureJob::captureBatch(const std::vector<Member>& members)
{
    std::vector<Member> kept;
    if (!skippedForSize()) kept = members;
    if (kept.empty()) return layersDone(int(members.size()));
    if (kept.size() == 1 && kept.front().layer->facts().backdropFilter) {
        captureBackdrop(kept.front());
        return layersDone(int(members.size()));
    }

    std::vector<int> elements;
    for (const Member& m : kept) elements.push_back(m.layer->element());
    if (Status shown = timed(stats_.pageCallSeconds, [&] { return page_->show(elements); }); !shown)
        return setError((shown.error()));
    std::vector<std::optional<TextFacts>> texts(kept.size());
    if (options_.textLayers) {
        auto facts = timed(stats_.pageCallSeconds, [&] { return page_->textFacts(elements); });
        if (!facts) return setError((facts.error()));
        texts = *facts;
    }
    std::vector<std::optional<BoxFacts>> boxes(kept.size());
    if (options_.shapes) {
        auto facts = timed(stats_.pageCallSeconds, [&] { return page_->boxFacts(elements); });
        if (!facts) return setError((facts.error()));
        boxes = *facts;
    }

    // Boxes that may become shapes are rendered alone; their outer shadows,
    // background pictures and, beside a background, borders get layers of
    // their own.
    std::vector<Member> split, filled, bordered, shadowed, pictured;
    std::vector<std::optional<BoxFacts>> borders;
    for (int i = 0; i < int(kept.size()); ++i) {
        if (!boxes[i]) continue;
        const bool apart = borderApart(*boxes[i]);
        if (!(boxes[i]->shadow || boxes[i]->picture || apart) || !layerShapeFor(*boxes[i], scale_)) continue;
        (apart ? filled : split).push_back(kept[i]);
        if (apart) {
            bordered.push_back(kept[i]);
            borders.push_back(borderPart(*boxes[i]));
            boxes[i] = fillPart(*boxes[i]);
        }
        if (boxes[i]->shadow) shadowed.push_back(kept[i]);
        if (boxes[i]->picture) pictured.push_back(kept[i]);
    }
    for (const auto& [parted, part] : {std::pair{&split, TSPage::BoxPart::BoxAlone}, std::pair{&filled, TSPage::BoxPart::FillAlone}}) {
        if (parted->empty()) continue;
        if (Status shown = timed(stats_.pageCallSeconds, [&] { return page_->showPart(elementsOf(*parted), part); }); !shown)
            return setError(shown.error());
    }
    const Status rendered = renderMembers(kept, [&](int i, const LayerCut& cut) { addBitmap(kept[i], cut, texts[i], boxes[i]); });
    if (!rendered) return setError(rendered.error());
    // Borders go right above the box, then pictures between the two (the
    // page paints a border over its background's pictures), then shadows
    // beneath the box.
    if (Status parts = renderPart(bordered, TSPage::BoxPart::BorderAlone, borders); !parts) return setError(parts.error());
    if (Status parts = renderPart(pictured, TSPage::BoxPart::PictureAlone); !parts) return setError(parts.error());
    if (Status parts = renderPart(shadowed, TSPage::BoxPart::ShadowAlone); !parts) return setError(parts.error());
    layersDone(int(members.size()));
}

// Renders the members as the page is styled now, with as few screenshots
// as their positions allow, and hands each member's painted pixels (by
// index) to `take`.
Status CaptureJob::renderMembers(const std::vector<Member>& members, const std::function<void(int, const LayerCut&)>& take)
{
    Batch batch;
    std::vector<BatchCandidate> candidates;
    for (int i = 0; i < int(members.size()); ++i) {
        candidates.push_back({members[i].layer->element(), members[i].rect, false});
        batch.members.push_back(i);
    }
    for (const Band& band : splitIntoBands(batch, candidates, kMaxEmptyArea, maxBandArea())) {
        const bool pinned = std::any_of(band.members.begin(), band.members.end(), [&](int i) { return members[i].pinned; });
        const auto scrolling = pinned ? WebView::Scrolling::Never : WebView::Scrolling::MayScroll;
        if (band.members.size() == 1 && band.area.width * band.area.height > maxBandArea()) {
            const int i = band.members.front();
            auto cut = renderInPieces(members[i].rect, scrolling);
            if (!cut) return cut.error();
            take(i, *cut);
            continue;
        }
        auto image = render(band.area, scrolling);
        if (!image) return image.error();
        for (int i : band.members) {
            const Rect& r = members[i].rect;
            const Rect local{(r.x - band.area.x) * scale_, (r.y - band.area.y) * scale_, r.width * scale_, r.height * scale_};
            take(i, paintedCut(**image, local));
        }
    }
    return {};
}

// A member larger than a band may be (a page-sized container) is rendered a
// piece at a time; only each piece's painted pixels are kept, so a big box
// that paints little never needs a page-sized rendering in memory.
Result<CaptureJob::LayerCut> CaptureJob::renderInPieces(const Rect& rect, WebView::Scrolling scrolling)
{
    const double pieceHeight = std::max(1.0, std::floor(maxBandArea() / std::max(1.0, rect.width)));
    std::vector<LayerCut> cuts;
    Rect painted;
    for (double top = 0; top < rect.height; top += pieceHeight) {
        const Rect piece{rect.x, rect.y + top, rect.width, std::min(pieceHeight, rect.height - top)};
        auto image = render(piece, scrolling);
        if (!image) return image.error();
        LayerCut cut = paintedCut(**image, wholeOf(**image));
        if (!cut.pixels) continue;
        cut.offset.y += std::round(top * scale_);
        painted = painted.united({cut.offset.x, cut.offset.y, double(cut.pixels->width()), double(cut.pixels->height())});
        cuts.push_back(std::move(cut));
    }
    if (cuts.empty()) return LayerCut{};
    if (cuts.size() == 1) return cuts.front();
    BitmapPtr whole = Bitmap::transparent(painted.size());
    for (const LayerCut& cut : cuts)
        whole->drawCopy(*cut.pixels, {cut.offset.x - painted.x, cut.offset.y - painted.y});
    return LayerCut{whole, painted.origin()};
}

std::vector<int> CaptureJob::elementsOf(const std::vector<Member>& members)
{
    std::vector<int> elements;
    for (const Member& m : members) elements.push_back(m.layer->element());
    return elements;
}

// Renders one part of the members' boxes alone and puts it into each
// member's group as a layer of its own next to the box (which is the
// group's first layer): a shadow beneath it, pictures above it.
Status CaptureJob::renderPart(const std::vector<Member>& members, TSPage::BoxPart part,
                              const std::vector<std::optional<BoxFacts>>& facts)
{
    if (members.empty()) return {};
    const std::vector<int> elements = elementsOf(members);
    if (Status shown = timed(stats_.pageCallSeconds, [&] { return page_->show(elements); }); !shown) return shown;
    if (Status shown = timed(stats_.pageCallSeconds, [&] { return page_->showPart(elements, part); }); !shown) return shown;
    const bool beneath = part == TSPage::BoxPart::ShadowAlone;
    const QString suffix = beneath                                  ? QStringLiteral(" shadow")
                           : part == TSPage::BoxPart::BorderAlone ? QStringLiteral(" border")
                                                                   : QStringLiteral(" picture");
    return renderMembers(members, [&](int i, const LayerCut& cut) {
        if (cut.pixels) layerBytes_ += cut.pixels->width() * cut.pixels->height() * 4;
        auto layer = std::make_shared<TSLayer>(cut.pixels);
        layer->setName(members[i].layer->name() + suffix);
        layer->setPosition({members[i].rect.x * scale_ + cut.offset.x, members[i].rect.y * scale_ + cut.offset.y});
        LayerList& children = members[i].layer->mutableChildren();
        children.insert(children.begin() + (beneath ? 0 : 1), layer);
        const std::optional<LayerShape> shape =
            std::size_t(i) < facts.size() && facts[i] ? layerShapeFor(*facts[i], scale_) : std::nullopt;
        if (shape && cut.pixels) offerShape(layer, *shape, false);
    });
}

// Puts a member's painted pixels into its element's group, below the groups
// of its descendants, counts them against the size limit and, for a plain
// box, queues the comparison of its pixels with the box drawn as a shape.
void CaptureJob::addBitmap(const Member& member, const LayerCut& cut, const std::optional<TextFacts>& text,
                           const std::optional<BoxFacts>& box)
{
    if (cut.pixels) layerBytes_ += cut.pixels->width() * cut.pixels->height() * 4;
    auto bitmap = std::make_shared<TSLayer>(cut.pixels);
    bitmap->setName(member.layer->name());
    bitmap->setPosition({member.rect.x * scale_ + cut.offset.x, member.rect.y * scale_ + cut.offset.y});
    LayerList& children = member.layer->mutableChildren();
    children.insert(children.begin(), bitmap);
    if (text) bitmap->setEditableText(layerTextFor(*text, scale_));
    std::optional<LayerShape> shape = box ? layerShapeFor(*box, scale_) : std::nullopt;
    if (box) ++boxes_;
    if (shape && cut.pixels) offerShape(bitmap, *shape, true);
}

// Queues the comparison of a layer's pixels with the shape drawn; where they
// match, the layer becomes that shape (counted as an element's box that
// became one when `counted`).
void CaptureJob::offerShape(const std::shared_ptr<TSLayer>& bitmap, const LayerShape& shape, bool counted)
{
    auto self = std::static_pointer_cast<CaptureJob>(shared_from_this());
    operation(Operation::create([self, bitmap, shape, counted] {
        const BitmapPtr pixels = bitmap->storedImage();
        if (!pixels) return;
        LayerShape snapped = shapeSnappedToPixels(shape, *pixels, bitmap->position());
        if (!shapeMatchesPixels(snapped, *pixels, bitmap->position())) return;
        if (snapped.fill.alpha > 0 && snapped.fill.alpha < 1) {
            // A translucent fill: the layer's opacity fades the fill's
            // colour, and its pixels are held as they are beneath it.
            const uint8_t opacity = fillOpacityByte(snapped);
            bitmap->setImage(pixelsBeneathOpacity(*pixels, opacity));
            bitmap->setOpacity(float(opacity) / 255);
            snapped.fill.alpha = 1;
        }
        bitmap->setEditableShape(snapped);
        if (counted) ++self->boxShapes_;
    }));
}

// The page refused (or failed) to be prepared: the job still finishes, from
// the main thread's event loop, and hands the error to the completion.
void CaptureJob::fail(const Error& error)
{
    setError(error);
    auto self = shared_from_this();
    operation(Operation::create([self] { self->start(); }), pageQueue());
}

bool CaptureJob::sizeLimitReached() const
{
    return skippedForLimit_ || layerBytes_ > options_.sizeLimit;
}

// Once the layers kept hold more than the limit, no further element is
// rendered.
bool CaptureJob::skippedForSize()
{
    if (layerBytes_ <= options_.sizeLimit) return false;
    skippedForLimit_ = true;
    return true;
}

Rect CaptureJob::rectangleFor(const TSPageLayer& layer, const ElementBounds& bounds) const
{
    const Rect view{0, 0, size_.width, size_.height};
    if (layer.tagName() == QLatin1String("BODY") || layer.tagName() == QLatin1String("HTML")) return view;
    const double margin = std::max(kMinimumMargin, std::ceil(bounds.overflow));
    return bounds.box.grownBy(margin, margin).intersected(view);
}

void CaptureJob::captureElement(const std::shared_ptr<TSPageLayer>& layer, int index)
{
    if (skippedForSize()) return layersDone(1);
    auto shown = timed(stats_.pageCallSeconds, [&] { return page_->showAndMeasure(*layer, options_.textLayers); });
    if (!shown) return setError((shown.error()));
    std::optional<BoxFacts> box;
    if (options_.shapes) {
        auto facts = timed(stats_.pageCallSeconds, [&] { return page_->boxFacts({layer->element()}); });
        if (!facts) return setError((facts.error()));
        box = facts->front();
    }
    const Rect rect = rectangleFor(*layer, shown->bounds);
    if (!rect.isEmpty() && layer->facts().backdropFilter) {
        captureBackdrop({layer, index, rect});
    } else if (!rect.isEmpty()) {
        auto image = render(rect, WebView::Scrolling::Never);
        if (!image) return setError((image.error()));
        addBitmap({layer, index, rect}, paintedCut(**image, wholeOf(**image)), shown->text, box);
    }
    layersDone(1);
}

void CaptureJob::registerFlattening()
{
    auto self = std::static_pointer_cast<CaptureJob>(shared_from_this());
    for (int element : plan_.flattened)
        operation(Operation::create([self, element] { self->captureFlattened(element); }), pageQueue());
}

// The element and its inside as the page shows them, rendered over the
// whole capture so that nothing it paints far from its box is cut.
void CaptureJob::captureFlattened(int element)
{
    if (Status shown = timed(stats_.pageCallSeconds, [&] { return page_->showFlattened(element); }); !shown)
        return setError(shown.error());
    // Only its painted part is kept.
    auto cut = renderInPieces(Rect{0, 0, size_.width, size_.height}, WebView::Scrolling::Never);
    if (!cut) return setError(cut.error());
    if (cut->pixels) layerBytes_ += cut->pixels->width() * cut->pixels->height() * 4;
    std::lock_guard locked(flattenedLock_);
    flattened_[element] = *cut;
}

void CaptureJob::captureBackdrop(const Member& member)
{
    const int element = member.layer->element();
    std::vector<int> below;
    for (int e : paintOrder_) {
        if (e == element) break;
        below.push_back(e);
    }
    if (Status shown = timed(stats_.pageCallSeconds, [&] { return page_->showBackdrop(element, below); }); !shown)
        return setError(shown.error());
    // A backdrop filter sees the page's white where nothing paints. The
    // page is rendered whole, as a reader sees it: a filter near the edge of
    // a smaller rendering samples its backdrop differently.
    const Rect page{0, 0, size_.width, size_.height};
    auto view = render(page, WebView::Scrolling::Never, true);
    if (!view) return setError(view.error());
    if (Status shown = timed(stats_.pageCallSeconds, [&] { return page_->showShape(element); }); !shown)
        return setError(shown.error());
    auto shape = render(member.rect, WebView::Scrolling::Never);
    if (!shape) return setError(shape.error());
    const Rect& r = member.rect;
    BitmapPtr pixels = (*view)->crop({r.x * scale_, r.y * scale_, r.width * scale_, r.height * scale_});
    maskWithAlpha(*pixels, **shape);
    addBitmap(member, paintedCut(*pixels, wholeOf(*pixels)), std::nullopt, std::nullopt);
}

// Counts the layers done (rendered, or passed over for the size limit)
// whatever order their batches finish in: the message only ever counts up.
void CaptureJob::layersDone(int layers)
{
    layersDone_ += layers;
    setMessage(QStringLiteral("Capturing layer %1 of %2...").arg(layersDone_).arg(stats_.elements));
    worked(double(layers));
}

void CaptureJob::finishCapture(int count)
{
    moveLayers(*page_, plan_.moves);
    {
        std::lock_guard locked(flattenedLock_);
        for (const auto& [element, cut] : flattened_) flattenGroup(*page_, element, cut.pixels, cut.offset);
    }
    if (page_->children()->size() == 1) {
        const LayerPtr root = page_->children()->front();
        page_->setChildren(*root->children());
    }
    page_->pruneEmptyLayers();
    page_->replaceGroupsWithOnlyOneSubLayer();
    resolvePlusLighter(*page_);
    page_->flattenGroupsDeeperThan(options_.maxLayerDepth);
    QStringList warnings = notes_;
    const LayerFit fit = fitLayerRecords(*page_, kMostLayerRecords, options_.maxLayerDepth);
    if (fit.depth >= 0)
        warnings << QStringLiteral("the page has %1 layers and groups, more than a PSD file holds (%2): groups are kept %3 levels deep")
                        .arg(fit.recordsBefore).arg(kMostLayerRecords).arg(fit.depth);
    if (fit.mergedLayers > 0)
        warnings << QStringLiteral("%1 layers were drawn into their neighbours to fit into the file").arg(fit.mergedLayers);
    stats_.boxes = boxes_;
    stats_.boxShapes = boxShapes_;
    const LayerList leaves = page_->allLayers();
    stats_.shapeLayers = int(std::count_if(leaves.begin(), leaves.end(), [](const LayerPtr& l) { return l->editableShape(); }));
    setMessage(QStringLiteral("Saving PSD"));
    complete(CaptureOutcome{page_, sizeLimitReached(), stats_, warnings});
    worked(double(count / 50));
}

void CaptureJob::complete(Result<CaptureOutcome> result)
{
    Completion completion = std::move(completion_);
    completion_ = nullptr;
    if (completion) completion(std::move(result));
}

OperationQueue& CaptureJob::pageQueue()
{
    return pageQueue_ ? *pageQueue_ : OperationQueue::mainQueue();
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
