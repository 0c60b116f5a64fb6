#pragma once

#include "capture/TextFacts.h"
#include "model/LayerText.h"

#include <optional>

// The editable text of a text wrapper's layer, in document pixels at the
// capture scale: font, size, leading, colour, and its anchor (the
// first baseline's left end for one line, the box for several). Nothing
// when there is no text or no line box.
std::optional<LayerText> layerTextFor(const TextFacts& facts, float scale);
