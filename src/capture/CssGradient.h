#pragma once

#include "model/Geometry.h"
#include "model/LayerGradient.h"

#include <QString>

#include <optional>

// The gradient a computed `background-image` paints over a box of `box`
// CSS pixels, when it is one `linear-gradient` or `radial-gradient` of
// opaque colour stops: a linear one with an angle or a `to <side>`
// direction; a circle (or an ellipse that comes out round) centred in the
// box, sized by a keyword or a length. Stop positions may be percentages or
// pixels, two to a colour, or none. Nothing for anything else (repeating
// gradients, colour hints, translucent stops, other positions,
// interpolation spaces, several images).
std::optional<LayerGradient> parseCssGradient(const QString& backgroundImage, Size box);
