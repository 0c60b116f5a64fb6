#pragma once

#include "model/Geometry.h"

// A group shown as an artboard: a frame of its own in the document, at
// `rect` in document pixels, on a white background.
struct Artboard {
    Rect rect;
    friend bool operator==(const Artboard&, const Artboard&) = default;
};
