#pragma once

#include "capture/BoxFacts.h"

#include <optional>

// How an element's box is rendered so that it can become shape layers: the
// parts that a shape cannot hold (its outer shadow, beneath it; its
// background pictures, above it) and, beside a background, its border (above
// the background, as an outline of its own) are rendered as layers of their
// own, each part alone. The one place that decides which parts of a box
// become layers.
struct BoxParts {
    // How the box's own layer is rendered: as the page paints it (nothing
    // apart), or one part alone (BoxAlone, or FillAlone when its border is
    // apart).
    std::optional<BoxPart> box;
    // What the box's own layer is offered to become (the fill's facts when
    // the border is apart): nothing for a box that paints more than a shape.
    std::optional<BoxFacts> boxShape;
    // The border's facts when it is a layer of its own.
    std::optional<BoxFacts> border;
    bool shadow = false;
    bool picture = false;
};

// The parts of an element's box (`facts` as the page reports them; nothing
// for an element whose own painting is no box) at the capture's scale.
BoxParts boxPartsFor(const std::optional<BoxFacts>& facts, double scale);
