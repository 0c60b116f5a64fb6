#include "capture/CaptureJob.h"

#include "capture/BatchPlanner.h"
#include "capture/BoxParts.h"
#include "capture/LayerMoves.h"
#include "capture/ShapeLayerExtraction.h"
#include "capture/TextLayerExtraction.h"
#include "engine/WebView.h"
#include "model/AlphaMask.h"
#include "model/LayerBudget.h"
#include "model/PlusLighter.h"
#include "psd/PackedSize.h"
#include "psd/PsdFileFormat.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// The least margin around an element's box: shadows and outlines within it
// need no measuring.
constexpr double kMinimumMargin = 200;
// The most layer records a PSD file holds (a group takes two), and the most
// pixels its document has either way (in its large format).
constexpr int64_t kMostLayerRecords = PsdFileFormat::maxLayerCount;
constexpr double kMostDocumentPixels = PsdFileFormat::maxLargeDimension;

// The smallest rectangle of whole pixels holding `r`.
Rect snapped(const Rect& r)
{
    const double x = std::floor(r.x), y = std::floor(r.y);
    return {x, y, std::ceil(r.right()) - x, std::ceil(r.bottom()) - y};
}

} // namespace

template <typename Call>
auto CaptureJob::pageCall(PhaseTimings::Phase phase, Call&& call)
{
    const auto begin = std::chrono::steady_clock::now();
    auto result = call();
    const auto took = std::chrono::steady_clock::now() - begin;
    stats_.pageCallSeconds += std::chrono::duration<double>(took).count();
    timings_->add(phase, took);
    return result;
}

void CaptureJob::run(WebView& view, Size size, Completion completion, std::function<void()> ended)
{
    size_ = size;
    toDocument_ = PageToDocument(options_.scale);
    renderer_ = std::make_unique<BandRenderer>(view, toDocument_, stats_, *timings_);
    // A page longer than a file holds is captured down to what it holds,
    // rather than captured whole and then refused when it is saved.
    if (toDocument_.length(size.height) > kMostDocumentPixels) {
        size_.height = toDocument_.pageLength(kMostDocumentPixels);
        notes_ << QStringLiteral("the page is %1 px tall, more than a PSD file holds at scale %2; captured its first %3 px")
                      .arg(size.height).arg(toDocument_.scale()).arg(size_.height);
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

    auto script = pageCall(PhaseTimings::Phase::Preparation, [&] { return PageScript::create(view); });
    if (!script) return fail(script.error());
    script_ = std::move(*script);
    page_ = std::make_shared<TSPage>(toDocument_.size(size_));
    startWork(1.0);

    auto refusal = script_->errors();
    if (!refusal) return fail(refusal.error());
    if (refusal->has_value()) return fail(Error::tessary(Error::PageRefusedCapture, **refusal));
    if (Status built = pageCall(PhaseTimings::Phase::Preparation, [&] { return script_->createLayers(*page_); }); !built)
        return fail(built.error());
    auto plan = pageCall(PhaseTimings::Phase::Planning, [&] { return script_->paintOrderPlan(); });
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
    auto extents = pageCall(PhaseTimings::Phase::Measuring, [&] { return script_->measureAll(); });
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
        members.push_back({layer, i, {layer->element(), rect, m.pinned}});
    }
    if (nothingToPaint)
        operation(Operation::create([self, nothingToPaint] { self->layersDone(nothingToPaint); }), pageQueue());
    const PageScript& script = *script_;
    const std::vector<Batch> batches = timings_->time(PhaseTimings::Phase::Planning, [&] {
        return planBatches(candidates, [&script](int element) { return script.parentOf(element); });
    });
    for (const Batch& batch : batches) {
        std::vector<Member> chosen;
        for (int m : batch.members) chosen.push_back(members[m]);
        operation(Operation::create([self, chosen] { self->captureBatch(chosen); }), pageQueue());
    }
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

    const std::vector<int> elements = elementsOf(kept);
    if (Status shown = pageCall(PhaseTimings::Phase::Showing, [&] { return script_->show(elements); }); !shown)
        return setError(shown.error());
    std::vector<std::optional<TextFacts>> texts(kept.size());
    if (options_.textLayers) {
        auto facts = pageCall(PhaseTimings::Phase::Showing, [&] { return script_->textFacts(elements); });
        if (!facts) return setError(facts.error());
        texts = *facts;
    }
    std::vector<BoxParts> parts(kept.size());
    if (options_.shapes) {
        auto facts = pageCall(PhaseTimings::Phase::Showing, [&] { return script_->boxFacts(elements); });
        if (!facts) return setError(facts.error());
        for (std::size_t i = 0; i < kept.size(); ++i) parts[i] = boxPartsFor((*facts)[i], toDocument_.scale());
    }

    // Boxes that may become shapes are rendered a part at a time: first the
    // box, then its parts apart, each a layer of its own.
    std::map<BoxPart, std::vector<Member>> parted;
    std::vector<Member> bordered, shadowed, pictured;
    std::vector<std::optional<BoxFacts>> borders;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (parts[i].box) parted[*parts[i].box].push_back(kept[i]);
        if (parts[i].border) {
            bordered.push_back(kept[i]);
            borders.push_back(parts[i].border);
        }
        if (parts[i].shadow) shadowed.push_back(kept[i]);
        if (parts[i].picture) pictured.push_back(kept[i]);
    }
    for (const auto& [part, parting] : parted) {
        if (Status shown = pageCall(PhaseTimings::Phase::Showing, [&] { return script_->showPart(elementsOf(parting), part); }); !shown)
            return setError(shown.error());
    }
    const Status rendered = renderer_->renderMembers(renderedOf(kept), [&](int i, const LayerCut& cut) {
        addBitmap(kept[i], cut, texts[i], parts[i].boxShape);
    });
    if (!rendered) return setError(rendered.error());
    // Borders go right above the box, then pictures between the two (the
    // page paints a border over its background's pictures), then shadows
    // beneath the box.
    if (Status part = renderPart(bordered, BoxPart::BorderAlone, borders); !part) return setError(part.error());
    if (Status part = renderPart(pictured, BoxPart::PictureAlone); !part) return setError(part.error());
    if (Status part = renderPart(shadowed, BoxPart::ShadowAlone); !part) return setError(part.error());
    layersDone(int(members.size()));
}

std::vector<int> CaptureJob::elementsOf(const std::vector<Member>& members)
{
    std::vector<int> elements;
    for (const Member& m : members) elements.push_back(m.layer->element());
    return elements;
}

std::vector<RenderedMember> CaptureJob::renderedOf(const std::vector<Member>& members)
{
    std::vector<RenderedMember> rendered;
    for (const Member& m : members) rendered.push_back(m.rendered);
    return rendered;
}

// Renders one part of the members' boxes alone and puts it into each
// member's group as a layer of its own next to the box (which is the
// group's first layer): a shadow beneath it, pictures above it.
Status CaptureJob::renderPart(const std::vector<Member>& members, BoxPart part,
                              const std::vector<std::optional<BoxFacts>>& facts)
{
    if (members.empty()) return {};
    const std::vector<int> elements = elementsOf(members);
    if (Status shown = pageCall(PhaseTimings::Phase::Showing, [&] { return script_->show(elements); }); !shown) return shown;
    if (Status shown = pageCall(PhaseTimings::Phase::Showing, [&] { return script_->showPart(elements, part); }); !shown) return shown;
    const bool beneath = part == BoxPart::ShadowAlone;
    const QString suffix = beneath                          ? QStringLiteral(" shadow")
                           : part == BoxPart::BorderAlone ? QStringLiteral(" border")
                                                           : QStringLiteral(" picture");
    return renderer_->renderMembers(renderedOf(members), [&](int i, const LayerCut& cut) {
        if (cut.pixels) layerBytes_ += PackedSize::storedBytes(*cut.pixels);
        auto layer = std::make_shared<TSLayer>(cut.pixels);
        layer->setName(members[i].layer->name() + suffix);
        layer->setPosition(positionOf(members[i], cut));
        LayerList& children = members[i].layer->mutableChildren();
        children.insert(children.begin() + (beneath ? 0 : 1), layer);
        const std::optional<LayerShape> shape =
            std::size_t(i) < facts.size() && facts[i] ? layerShapeFor(*facts[i], toDocument_.scale()) : std::nullopt;
        if (shape && cut.pixels) offerShape(layer, *shape, false);
    });
}

Point CaptureJob::positionOf(const Member& member, const LayerCut& cut) const
{
    const Point origin = toDocument_.point(member.rendered.rect.origin());
    return {origin.x + cut.offset.x, origin.y + cut.offset.y};
}

// Puts a member's painted pixels into its element's group, below the groups
// of its descendants, counts them against the size limit and, for a plain
// box, queues the comparison of its pixels with the box drawn as a shape.
void CaptureJob::addBitmap(const Member& member, const LayerCut& cut, const std::optional<TextFacts>& text,
                           const std::optional<BoxFacts>& box)
{
    if (cut.pixels) layerBytes_ += PackedSize::storedBytes(*cut.pixels);
    auto bitmap = std::make_shared<TSLayer>(cut.pixels);
    bitmap->setName(member.layer->name());
    bitmap->setPosition(positionOf(member, cut));
    LayerList& children = member.layer->mutableChildren();
    children.insert(children.begin(), bitmap);
    if (text) bitmap->setEditableText(layerTextFor(*text, toDocument_.scale()));
    std::optional<LayerShape> shape = box ? layerShapeFor(*box, toDocument_.scale()) : std::nullopt;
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
    auto shown = pageCall(PhaseTimings::Phase::Showing, [&] { return script_->showAndMeasure(*layer, options_.textLayers); });
    if (!shown) return setError(shown.error());
    std::optional<BoxFacts> box;
    if (options_.shapes) {
        auto facts = pageCall(PhaseTimings::Phase::Showing, [&] { return script_->boxFacts({layer->element()}); });
        if (!facts) return setError(facts.error());
        box = facts->front();
    }
    const Rect rect = rectangleFor(*layer, shown->bounds);
    const Member member{layer, index, {layer->element(), rect, false}};
    if (!rect.isEmpty() && layer->facts().backdropFilter) {
        captureBackdrop(member);
    } else if (!rect.isEmpty()) {
        auto image = renderer_->render(rect, WebView::Scrolling::Never);
        if (!image) return setError(image.error());
        addBitmap(member, BandRenderer::paintedCut(**image), shown->text, box);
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
    if (Status shown = pageCall(PhaseTimings::Phase::Showing, [&] { return script_->showFlattened(element); }); !shown)
        return setError(shown.error());
    // Only its painted part is kept.
    auto cut = renderer_->renderInPieces(Rect{0, 0, size_.width, size_.height}, WebView::Scrolling::Never);
    if (!cut) return setError(cut.error());
    if (cut->pixels) layerBytes_ += PackedSize::storedBytes(*cut->pixels);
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
    if (Status shown = pageCall(PhaseTimings::Phase::Showing, [&] { return script_->showBackdrop(element, below); }); !shown)
        return setError(shown.error());
    // A backdrop filter sees the page's white where nothing paints. The
    // page is rendered whole, as a reader sees it: a filter near the edge of
    // a smaller rendering samples its backdrop differently.
    const Rect page{0, 0, size_.width, size_.height};
    auto view = renderer_->render(page, WebView::Scrolling::Never, true);
    if (!view) return setError(view.error());
    if (Status shown = pageCall(PhaseTimings::Phase::Showing, [&] { return script_->showShape(element); }); !shown)
        return setError(shown.error());
    auto shape = renderer_->render(member.rendered.rect, WebView::Scrolling::Never);
    if (!shape) return setError(shape.error());
    BitmapPtr pixels = (*view)->crop(toDocument_.rect(member.rendered.rect));
    maskWithAlpha(*pixels, **shape);
    addBitmap(member, BandRenderer::paintedCut(*pixels), std::nullopt,
              std::nullopt);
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
    const auto began = std::chrono::steady_clock::now();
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
    timings_->add(PhaseTimings::Phase::Tidying, std::chrono::steady_clock::now() - began);
    stats_.boxes = boxes_;
    stats_.boxShapes = boxShapes_;
    const LayerList leaves = page_->allLayers();
    // Layers drawn anew while the tree was tidied (flattened groups) keep
    // their repeated rows once too.
    for (const LayerPtr& leaf : leaves)
        if (const BitmapPtr pixels = leaf->storedImage()) pixels->shareRepeatedRows();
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
