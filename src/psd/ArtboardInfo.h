#pragma once

#include "model/Artboard.h"

#include <QByteArray>

// The artboard block ("artb") of a group that is an artboard: its rectangle
// in document pixels, a white background, no preset and no guides.
class ArtboardInfo {
public:
    explicit ArtboardInfo(const Artboard& artboard) : artboard_(artboard) {}

    // The whole block: "8BIM", "artb", u32 length, descriptor version and
    // descriptor.
    QByteArray data() const;

private:
    Artboard artboard_;
};
