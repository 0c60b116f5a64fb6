#pragma once

#include "capture/ElementFacts.h"
#include "capture/PaintOrderPlan.h"
#include "model/Result.h"
#include "capture/TSPage.h"
#include "capture/TSPageLayer.h"
#include "capture/BoxFacts.h"
#include "capture/TextFacts.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class WebView;

// Where an element lies on the page and how far it paints beyond its box
// (shadows, outlines, filters), in page pixels.
struct ElementBounds {
    Rect box;
    double overflow = 0;
};

// An element measured before any capture styling: its border box, the area
// it paints (box grown by shadows, outlines, filters, markers, and a guard),
// whether it paints at all, and why it must be rendered alone, if it must.
struct ElementExtent {
    ElementBounds bounds;
    Rect extent;
    bool empty = false;
    QString alone; // empty when the element may share a screenshot
    bool pinned = false; // paints where the scroll position says (fixed, sticky)
};

// The capture's handle on the loaded page it takes apart: every call into
// the page-side instance of our scripts goes through it. Making one prepares
// the page once per document: the console bridge, our own jQuery (the page
// keeps its own), the page scripts and their instance, scroll bars off.
// Every change made to the page stays; the caller loads the page afresh
// afterwards. The layer tree it builds (TSPage) holds nothing of the page.
//
// Main thread only, like every call into the page.
class PageScript {
public:
    // Prepares the page shown by `view`.
    static Result<std::unique_ptr<PageScript>> create(WebView& view);
    // Loads the page scripts into the page shown by `view` without waiting
    // for them: create() then finds them there.
    static void preload(WebView& view);
    explicit PageScript(WebView& view);

    WebView& webView() { return view_; }
    // The preparation's error (a frameset page), or nothing.
    Result<std::optional<QString>> errors();

    // Wraps the page's text, builds one element layer per element under
    // `root` and puts them into the page's painting order.
    Status createLayers(TSPage& root);
    // Makes exactly these elements paint (none an ancestor of another).
    Status show(const std::vector<int>& elements);

    // Makes the page show what it shows in the element's place: the
    // elements that paint below it (`below`) as the page has them, and the
    // element itself; nothing that paints above it.
    Status showBackdrop(int element, const std::vector<int>& below);
    // Makes the element alone paint, as an opaque shape where its own
    // painting would let a backdrop show through.
    Status showShape(int element);

    // Where the page paints in another order than the layer tree (paint
    // phases, 3D rendering contexts), read in one pass over the page. Call
    // after createLayers and before the first show.
    Result<PaintOrderPlan> paintOrderPlan();
    // Makes one element of the plan's flattened ones paint with its whole
    // inside as the page shows it; its opacity and blending stay with its
    // group.
    Status showFlattened(int element);

    // Makes shown elements (shown by show()) paint one part of their box,
    // until they are shown again.
    Status showPart(const std::vector<int>& elements, BoxPart part);

    // Text facts of text wrappers, in one call into the page, each with the
    // PostScript name of the font the engine used for its text; nothing for
    // other elements.
    Result<std::vector<std::optional<TextFacts>>> textFacts(const std::vector<int>& elements);
    // The plain-box facts of each element (nothing for one whose own painting
    // is more than a plain box), in the order asked.
    Result<std::vector<std::optional<BoxFacts>>> boxFacts(const std::vector<int>& elements);

    // What one capture step needs, in one call into the page: shows the
    // layer's element alone and reports its bounds and, when asked, its text.
    struct Shown {
        ElementBounds bounds;
        std::optional<TextFacts> text;
    };
    Result<Shown> showAndMeasure(const TSPageLayer& layer, bool withText);

    // Measures every element, indexed by element handle. Call after
    // createLayers and before the first show.
    Result<std::vector<ElementExtent>> measureAll();
    // The element's parent among the measured elements, or -1 for the root.
    int parentOf(int element) const;

private:
    Status prepare();
    // Calls a method of the page-side instance.
    Result<nlohmann::json> call(const QString& method, nlohmann::json arguments = nlohmann::json::array());
    QString fontNameFor(int element);
    std::optional<TextFacts> textFactsFrom(const nlohmann::json& info, int element);

    static constexpr std::chrono::milliseconds kTimePerNode{5};
    static QStringList scriptNames();

    WebView& view_;
    std::vector<int> parentElement_; // by element handle; -1 for the root
    int64_t nodes_ = 0;               // the document's elements and text nodes
};

