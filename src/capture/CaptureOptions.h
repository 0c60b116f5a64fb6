#pragma once

#include "engine/PageSetup.h"
#include "model/Geometry.h"

#include <QString>

#include <chrono>
#include <cstdint>

// How a page is captured, with the one set of defaults every front end
// starts from: the viewport in CSS pixels (its height, or the page's whole
// height), the pixels per CSS pixel (the page is laid out as a device with
// that pixel ratio), editable text, editable boxes, the deepest group nesting kept, the most
// layer pixels stored, whether each element gets a screenshot of its own,
// how long a load may take, and whether a whole-height capture first
// scrolls through the page as a reader would, within which limits.
struct CaptureOptions {
    static constexpr int64_t defaultSizeLimit = 300LL * 1024 * 1024;

    Size viewport{1024, 768};
    bool fullHeight = false;
    double scale = 1;
    bool textLayers = false;
    // Elements whose own painting is a plain box, and whose box drawn as a
    // shape shows their pixels, also carry the box as an editable shape.
    bool shapes = false;
    int maxLayerDepth = 10;
    int64_t sizeLimit = defaultSizeLimit;
    // Render every element with a screenshot of its own instead of many
    // isolated elements per screenshot (slower; the layers are the same).
    bool oneAtATime = false;
    std::chrono::seconds loadTimeout{60};
    bool scrollThrough = true;
    double scrollMaxHeight = 30000;
    std::chrono::seconds scrollTimeLimit{60};
    // Colour scheme, motion, user agent and cookies the page is loaded with.
    PageSetup setup;
    // What is done to the page once it has loaded, before it settles: a
    // style sheet added, a script run (an exception is an error), then a
    // wait until an expression is true (at most the load timeout) and a
    // plain delay.
    struct AfterLoad {
        QString style;
        QString script;
        QString waitForScript;
        std::chrono::milliseconds delay{0};
    } afterLoad;
    // A document the server answered with an error status (4xx, 5xx) is an
    // error, not a page captured with a warning.
    bool failOnHttpError = false;
};
