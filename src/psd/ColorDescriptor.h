#pragma once

#include "model/LayerText.h"
#include "psd/Descriptor.h"

#include <QString>

// Colours as the descriptors that fill settings, strokes, gradients and
// artboards hold.
namespace ColorDescriptor {
// An RGB colour object ("RGBC"): red, green and blue from 0 to 255; alpha
// is not part of it.
Descriptor rgb(const TextColor& color);
// A descriptor of class `classId` with one item, the colour ("Clr "): the
// content of fill settings and strokes.
Descriptor content(const QString& classId, const TextColor& color);
} // namespace ColorDescriptor
