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

// The page rounds a box's edges to whole pixels by its own layout, which
// may fall a pixel beside the rounding of the box's reported position:
// where `image` (placed at `position` in the document) shows a crisp edge
// a pixel from the shape's, the shape takes the image's edge.
LayerShape shapeSnappedToPixels(LayerShape shape, const Bitmap& image, Point position);

// Whether the shape, drawn antialiased, shows what `image` (placed at
// `position` in the document) shows: every pixel within a few levels, but
// for a narrow band along the edges where two ways of antialiasing may
// differ more, and for a few pixels of rounded corners that run a fraction
// of a pixel beside the drawing's.
bool shapeMatchesPixels(const LayerShape& shape, const Bitmap& image, Point position);
