#pragma once

#include "model/Geometry.h"
#include "model/LayerShape.h"

#include <QByteArray>

// The records of one shape layer: a box (LayerShape) in the format's terms,
// for a document of the given size. The layer becomes a solid colour fill
// ("SoCo"), or a gradient fill ("GdFl") when the box has a gradient, seen
// through a vector mask ("vmsk") of the box's outline; a border
// adds the stroke's fill content ("vscg") and the stroke ("vstk"), drawn
// inside the outline. Every call builds its bytes afresh.
class VectorShapeInfo {
public:
    VectorShapeInfo(const LayerShape& shape, Size document) : shape_(shape), document_(document) {}

    // The vector mask's payload: version, flags, then 26-byte path records:
    // the path fill rule, the initial fill rule (start empty), one closed
    // subpath's length record and its knots. Coordinates are 8.24 fixed-point
    // shares of the document's height (first) and width.
    QByteArray vectorMaskData() const;
    // The stroke's payload: a "strokeStyle" descriptor.
    QByteArray strokeData() const;
    // Every block of the layer, in the order written.
    QByteArray data() const;

private:
    LayerShape shape_;
    Size document_;
};
