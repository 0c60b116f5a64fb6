#pragma once

#include "model/Geometry.h"
#include "model/LayerGradient.h"
#include "psd/Descriptor.h"

#include <QByteArray>

// A gradient (LayerGradient) as the format's gradient fill setting for a
// layer whose box is `box` pixels: a descriptor of the gradient's stops
// ("Grad"), its angle, type, alignment with the layer, scale and offset.
//
// Readers lay the fill over the layer's box, centred on it. A linear one at
// scale 100 % runs over a length that goes from the box's width at 0° to
// its height at 90° in proportion to the angle's share of a quarter turn; a
// radial one (written at 0°) has half that length as its radius. The scale
// makes up the difference to the gradient's own length, so the stops keep
// their positions.
class GradientFill {
public:
    GradientFill(const LayerGradient& gradient, Size box) : gradient_(gradient), box_(box) {}

    // The angle written: the gradient's own, but for a vertical one, which
    // is written a hair short of the quarter turn, where readers measure
    // the height (at the exact quarter turn some take the width).
    double angle() const;
    // The scale written, in percent.
    double scale() const;
    // The descriptor of class "null": the gradient, its angle, type,
    // alignment, scale and offset.
    Descriptor descriptor() const;
    // The gradient fill setting block ("GdFl"): version and descriptor.
    QByteArray block() const;

private:
    // The gradient itself ("Grdn"): its colour stops and opacity stops.
    Descriptor gradientDescriptor() const;

    LayerGradient gradient_;
    Size box_;
};
