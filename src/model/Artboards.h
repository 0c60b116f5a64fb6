#pragma once

#include "model/TSImage.h"

#include <QString>

#include <vector>

// Several captures of one page (at several widths) as one document: each is
// an artboard, a top-level group that knows its artboard (Artboard), side
// by side from the left, `gap` pixels apart, tops aligned. The
// document is as tall as the tallest.
class Artboards {
public:
    static constexpr int defaultGap = 100;

    struct Board {
        QString name;
        ImagePtr image;
    };

    // The boards' layers move into the artboard groups (the images are left
    // empty), shifted to their places; each group's artboard is its board's
    // rectangle in the document.
    static ImagePtr document(const std::vector<Board>& boards, int gap = defaultGap);
    // "375 × ∞" for a whole-height capture, else "375 × 768" (CSS pixels).
    static QString name(int width, int height, bool fullHeight);
};
