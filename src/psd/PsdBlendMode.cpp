/*
 * Maps blend modes to the four-character keys of layer records and section dividers. A group gets
 * pass-through unless it blends or must composite apart.
 */
#include "psd/PsdBlendMode.h"

#include "psd/FourCC.h"

QByteArrayView PsdBlendMode::key(BlendMode mode)
{
    switch (mode) {
    case BlendMode::Normal: return FourCC::normalBlend;
    case BlendMode::Multiply: return FourCC::multiplyBlend;
    case BlendMode::Screen: return FourCC::screenBlend;
    case BlendMode::Overlay: return FourCC::overlayBlend;
    case BlendMode::Darken: return FourCC::darkenBlend;
    case BlendMode::Lighten: return FourCC::lightenBlend;
    case BlendMode::ColorDodge: return FourCC::colorDodgeBlend;
    case BlendMode::ColorBurn: return FourCC::colorBurnBlend;
    case BlendMode::HardLight: return FourCC::hardLightBlend;
    case BlendMode::SoftLight: return FourCC::softLightBlend;
    case BlendMode::Difference: return FourCC::differenceBlend;
    case BlendMode::Exclusion: return FourCC::exclusionBlend;
    case BlendMode::Hue: return FourCC::hueBlend;
    case BlendMode::Saturation: return FourCC::saturationBlend;
    case BlendMode::Color: return FourCC::colorBlend;
    case BlendMode::Luminosity: return FourCC::luminosityBlend;
    // Both modes write the same key.
    case BlendMode::LinearDodge:
    case BlendMode::PlusLighter: return FourCC::linearDodgeBlend;
    }
    // Reached only for a value that matches no enumerator; it falls back to Normal.
    return FourCC::normalBlend;
}

QByteArrayView PsdBlendMode::groupKey(const TSLayerGroup& group)
{
    // A blending group writes its own key whether or not it composites apart.
    if (group.blendMode() != BlendMode::Normal) return key(group.blendMode());
    // For a Normal group, isolation is told by the normal key, its absence by pass-through.
    return group.compositesApart() ? FourCC::normalBlend : FourCC::passThroughBlend;
}

QByteArrayView PsdBlendMode::recordKey(const TSLayer& layer)
{
    // Groups need no special case here: a Normal group's record says Normal, and its divider
    // carries the distinction.
    return key(layer.blendMode());
}
