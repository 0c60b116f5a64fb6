#pragma once

#include "model/TSLayerGroup.h"

#include <QByteArrayView>

// The blend mode keys of layer records and section dividers.
namespace PsdBlendMode {
// The key of a blend mode ("mul ", "lddg", ...).
QByteArrayView key(BlendMode mode);
// The key in a group's section divider: its own blend mode when it blends,
// Normal when it must composite its children in isolation, else pass-through.
QByteArrayView groupKey(const TSLayerGroup& group);
// The key in a layer's record: the layer's own blend mode (Normal for a
// pass-through or isolated group, whose divider tells them apart).
QByteArrayView recordKey(const TSLayer& layer);
} // namespace PsdBlendMode
