#pragma once

#include "capture/BoxFacts.h"
#include "model/Bitmap.h"
#include "model/LayerShape.h"

#include <optional>

// The shape of a plain box, in document pixels at the capture scale, its
// edges on whole pixels as the page paints them, its corner radii reduced
// the way the page reduces radii that overlap. A box without background
// is its border alone: an outline without fill, or, for a border on one
// side of a square box, a rectangle of the border's colour along it.
// Nothing when the box cannot be a shape: a box that is not plain, neither
// background nor border, a translucent background with a border or a
// gradient (a layer's opacity would fade both), a background with a border
// on one side, a gradient it cannot show, a border that is not opaque, or
// no area. A gradient comes with its geometry in the same pixels.
std::optional<LayerShape> layerShapeFor(const BoxFacts& facts, double scale);

// Whether a box with a background and a border on all sides becomes two
// layers: its background over the whole box, and its border above it as an
// outline without fill. Readers that draw a fill layer but not its stroke,
// or draw strokes centred on the outline, then show the border too.
bool borderApart(const BoxFacts& facts);
// The facts of each of those two parts.
BoxFacts fillPart(BoxFacts facts);
BoxFacts borderPart(BoxFacts facts);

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

// The opacity, as the layer's opacity byte holds it, of a translucent
// shape's fill: its layer carries it, so that an editor shows the fill's
// colour at that opacity.
uint8_t fillOpacityByte(const LayerShape& shape);

// The pixels of a translucent box as they are beneath a layer opacity of
// `opacityByte`: every sample divided by that opacity (at most opaque), so
// that the layer at that opacity shows what `image` shows.
BitmapPtr pixelsBeneathOpacity(const Bitmap& image, uint8_t opacityByte);
