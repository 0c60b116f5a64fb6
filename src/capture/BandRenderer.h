#pragma once

#include "capture/CaptureStats.h"
#include "capture/PageToDocument.h"
#include "capture/PhaseTimings.h"
#include "engine/WebView.h"
#include "model/Bitmap.h"
#include "model/Result.h"

#include <functional>
#include <vector>

// A layer's pixels: the painted part of a rectangle of a rendering (null
// when nothing there is painted) and where it lies in that rectangle, in
// document pixels.
struct LayerCut {
    BitmapPtr pixels;
    Point offset;
};

// What a rendering needs of one element to render: the rectangle it is cut
// from (whole page pixels) and whether it paints where the scroll position
// says (fixed, sticky).
struct RenderedMember {
    int element = -1;
    Rect rect;
    bool pinned = false;
};

// Renders the page as it is styled now, a band of members at a time, with as
// few screenshots as their positions allow, and cuts out each member's
// painted pixels. Counts the screenshots and their time in `stats`, and the
// time of rendering and cutting in `timings`.
class BandRenderer {
public:
    BandRenderer(WebView& view, PageToDocument toDocument, CaptureStats& stats, PhaseTimings& timings);

    // The rectangle of the page (page coordinates) on a clear background, or
    // on the page's own white one.
    Result<BitmapPtr> render(const Rect& rect, WebView::Scrolling scrolling, bool withBackground = false);
    // Renders the members and hands each one's painted pixels (by index) to
    // `take`. Pinned content is rendered without scrolling.
    Status renderMembers(const std::vector<RenderedMember>& members, const std::function<void(int, const LayerCut&)>& take);
    // A rectangle larger than a band may be (a page-sized container),
    // rendered a piece at a time, keeping only each piece's painted pixels.
    Result<LayerCut> renderInPieces(const Rect& rect, WebView::Scrolling scrolling);
    // The painted part of `rect` (the rendering's pixels) of a rendering,
    // or of all of it.
    static LayerCut paintedCut(const Bitmap& rendering, const Rect& rect);
    static LayerCut paintedCut(const Bitmap& rendering);
    // The same, its time counted as cutting.
    LayerCut cut(const Bitmap& rendering, const Rect& rect);

private:
    // The most page pixels one rendering of a band may cover at this scale.
    double maxBandArea() const;

    WebView& view_;
    PageToDocument toDocument_;
    CaptureStats& stats_;
    PhaseTimings& timings_;
};
