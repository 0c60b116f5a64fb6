#pragma once

#include "model/Geometry.h"

#include <chrono>
#include <cstdint>

// How a page is captured, with the one set of defaults every front end
// starts from: the viewport in CSS pixels (its height, or the page's whole
// height), the pixels per CSS pixel, editable text, the deepest group
// nesting kept, the most layer pixels stored, whether each element gets a
// screenshot of its own, and how long a load may take.
struct CaptureOptions {
    static constexpr int64_t defaultSizeLimit = 300LL * 1024 * 1024;

    Size viewport{1024, 768};
    bool fullHeight = false;
    double scale = 1;
    bool textLayers = false;
    int maxLayerDepth = 10;
    int64_t sizeLimit = defaultSizeLimit;
    // Render every element with a screenshot of its own instead of many
    // isolated elements per screenshot (slower; the layers are the same).
    bool oneAtATime = false;
    std::chrono::seconds loadTimeout{60};
};
