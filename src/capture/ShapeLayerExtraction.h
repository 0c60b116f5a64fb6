#pragma once

#include "capture/BoxFacts.h"
#include "model/Bitmap.h"
#include "model/LayerShape.h"

#include <optional>

// The shape of a plain box, in document pixels at the capture scale, its
// edges on whole pixels as the page paints them, its corner radii reduced
// the way the page reduces radii that overlap. Nothing
// when the box cannot be a shape: a box that is not plain, a background
// that is not opaque (or a gradient it cannot show), a border that is not
// opaque, or no area. A gradient comes with its geometry in the same
// pixels.
std::optional<LayerShape> layerShapeFor(const BoxFacts& facts, float scale);

// Whether the shape, drawn antialiased, shows what `image` (placed at
// `position` in the document) shows: every pixel within a few levels, but
// for a narrow band along the edges where two ways of antialiasing may
// differ more, though never by much.
bool shapeMatchesPixels(const LayerShape& shape, const Bitmap& image, Point position);
