#include "capture/BandRenderer.h"

#include "capture/BatchPlanner.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// A batch whose members lie far apart is rendered in bands when the empty
// area between them would cost more than another screenshot.
constexpr double kMaxEmptyArea = 2e6;
// The most device pixels one band's rendering holds (64 MB), unless a
// single member is larger: on very tall pages a batch is rendered in bands
// of about this size rather than in one page-sized bitmap.
constexpr double kMaxBandDevicePixels = 16384.0 * 1024;

Rect wholeOf(const Bitmap& bitmap)
{
    return {0, 0, double(bitmap.width()), double(bitmap.height())};
}

} // namespace

BandRenderer::BandRenderer(WebView& view, PageToDocument toDocument, CaptureStats& stats, PhaseTimings& timings)
    : view_(view), toDocument_(toDocument), stats_(stats), timings_(timings)
{
}

LayerCut BandRenderer::cut(const Bitmap& rendering, const Rect& rect)
{
    return timings_.time(PhaseTimings::Phase::Cutting, [&] { return paintedCut(rendering, rect); });
}

LayerCut BandRenderer::paintedCut(const Bitmap& rendering, const Rect& rect)
{
    // An empty painted bound yields a null cut, which callers treat as nothing painted.
    const Rect painted = rendering.boundingRect(rect);
    if (painted.isEmpty()) return {};
    // A plain background as tall as the page keeps a few rows.
    BitmapPtr pixels = rendering.crop(painted);
    pixels->shareRepeatedRows();
    // The offset is relative to rect: pixels painted from (30, 50) inside a rect at (10, 20) give
    // an offset of (20, 30).
    return {std::move(pixels), {painted.x - rect.x, painted.y - rect.y}};
}

LayerCut BandRenderer::paintedCut(const Bitmap& rendering)
{
    return paintedCut(rendering, wholeOf(rendering));
}

double BandRenderer::maxBandArea() const
{
    // The limit is in device pixels, so it is divided by the square of the scale: at scale 2 the
    // 16384 x 1024 device pixels allow 4,194,304 page pixels.
    return kMaxBandDevicePixels / (toDocument_.scale() * toDocument_.scale());
}

Result<BitmapPtr> BandRenderer::render(const Rect& rect, WebView::Scrolling scrolling, bool withBackground)
{
    ++stats_.screenshots;
    const auto begin = std::chrono::steady_clock::now();
    auto image = view_.imageForRect(rect, withBackground, toDocument_.scale(), scrolling);
    const auto took = std::chrono::steady_clock::now() - begin;
    stats_.screenshotSeconds += std::chrono::duration<double>(took).count();
    timings_.add(PhaseTimings::Phase::Rendering, took);
    return image;
}

Status BandRenderer::renderMembers(const std::vector<RenderedMember>& members, const std::function<void(int, const LayerCut&)>& take)
{
    Batch batch;
    std::vector<BatchCandidate> candidates;
    for (int i = 0; i < int(members.size()); ++i) {
        candidates.push_back({members[i].element, members[i].rect, false});
        batch.members.push_back(i);
    }
    // Every member becomes a candidate whose extent is its rect, and all of them form one batch in
    // their given order.
    for (const Band& band : splitIntoBands(batch, candidates, kMaxEmptyArea, maxBandArea())) {
        // A single pinned member makes the whole band render without scrolling.
        const bool pinned = std::any_of(band.members.begin(), band.members.end(), [&](int i) { return members[i].pinned; });
        const auto scrolling = pinned ? WebView::Scrolling::Never : WebView::Scrolling::MayScroll;
        // splitIntoBands lets a band exceed the limit only when it holds one member, so only such
        // bands are rendered piece by piece.
        if (band.members.size() == 1 && band.area.width * band.area.height > maxBandArea()) {
            const int i = band.members.front();
            auto cut = renderInPieces(members[i].rect, scrolling);
            if (!cut) return cut.error();
            take(i, *cut);
            continue;
        }
        auto image = render(band.area, scrolling);
        if (!image) return image.error();
        // Each member's rectangle is taken relative to the band's area before its pixels are cut
        // from the band's rendering.
        for (int i : band.members) take(i, cut(**image, toDocument_.within(members[i].rect, band.area)));
    }
    return {};
}

Result<LayerCut> BandRenderer::renderInPieces(const Rect& rect, WebView::Scrolling scrolling)
{
    // Each piece spans the full width and as many rows as the limit allows: an area of 4,194,304
    // across 1024 pixels gives pieces 4096 rows tall. The max calls keep this at least one row,
    // even for a zero or very large width.
    const double pieceHeight = std::max(1.0, std::floor(maxBandArea() / std::max(1.0, rect.width)));
    std::vector<LayerCut> cuts;
    Rect painted;
    // The last piece is clipped to the height that is left.
    for (double top = 0; top < rect.height; top += pieceHeight) {
        const Rect piece{rect.x, rect.y + top, rect.width, std::min(pieceHeight, rect.height - top)};
        auto image = render(piece, scrolling);
        if (!image) return image.error();
        LayerCut piecePixels = cut(**image, wholeOf(**image));
        if (!piecePixels.pixels) continue;
        // The piece's top, converted to document pixels and rounded, moves its cut into the
        // coordinates of the whole rect.
        piecePixels.offset.y += std::round(toDocument_.length(top));
        painted = painted.united({piecePixels.offset.x, piecePixels.offset.y, double(piecePixels.pixels->width()),
                                  double(piecePixels.pixels->height())});
        cuts.push_back(std::move(piecePixels));
    }
    if (cuts.empty()) return LayerCut{};
    // A single painted piece is returned as it is, with no reassembly.
    if (cuts.size() == 1) return cuts.front();
    std::vector<Bitmap::Part> parts;
    // Each piece is placed relative to the union of the painted parts, and that union's origin
    // becomes the result's offset.
    for (const LayerCut& piece : cuts) parts.push_back({piece.pixels.get(), {piece.offset.x - painted.x, piece.offset.y - painted.y}});
    return LayerCut{Bitmap::assembled(painted.size(), parts), painted.origin()};
}
