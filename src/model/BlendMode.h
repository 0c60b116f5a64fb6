#pragma once

// How a layer's pixels combine with what lies below them. The separable and
// non-separable modes follow the W3C compositing formulas; LinearDodge is
// min(1, backdrop + source) put into the same formula, which is what an image
// editor's "linear dodge" does.
enum class BlendMode {
    Normal,
    Multiply,
    Screen,
    Overlay,
    Darken,
    Lighten,
    ColorDodge,
    ColorBurn,
    HardLight,
    SoftLight,
    Difference,
    Exclusion,
    Hue,
    Saturation,
    Color,
    Luminosity,
    LinearDodge,
    PlusLighter,
};
