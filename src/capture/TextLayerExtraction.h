#pragma once

#include "capture/TextFacts.h"
#include "model/LayerText.h"

#include <optional>

// The editable text of a text wrapper's layer, in document pixels at the
// capture scale: font, size, leading, colour, alignment, tracking, lines,
// capitals, and its anchor (for one line the first baseline's end or centre
// on the side it is aligned to, the box for several). Nothing when there is
// no text or no line box.
std::optional<LayerText> layerTextFor(const TextFacts& facts, double scale);
