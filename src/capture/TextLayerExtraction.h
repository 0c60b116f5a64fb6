#pragma once

#include "capture/TextFacts.h"
#include "psd/TypeToolInfo.h"

#include <optional>

// The editable text layer record for a text wrapper, in document pixels at
// the capture scale: font, size, leading, colour, and its anchor (the
// first baseline's left end for one line, the box for several). Nothing
// when there is no text or no line box.
std::optional<TypeToolInfo> typeToolInfoFor(const TextFacts& facts, float scale);
