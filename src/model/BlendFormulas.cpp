/*
 * Computes the blend functions and the compositing step for one pixel. compositePixel
 * un-premultiplies both pixels and hands the colours to blendColors. That sends separable modes
 * channel by channel through separable, and sends hue, saturation, color and luminosity through
 * the lum, sat, setSat and setLum helpers. The result is then weighted back into premultiplied
 * form.
 */
#include "model/BlendFormulas.h"

#include <algorithm>
#include <cmath>

namespace {

float hardLight(float cb, float cs)
{
    // For a source of half or less the backdrop is multiplied by 2cs; above that it is screened
    // with 2cs - 1. For example, cb 0.5 and cs 0.75 give s 0.5 and 0.5 + 0.5 - 0.25 = 0.75.
    if (cs <= 0.5f) return cb * 2 * cs;
    const float s = 2 * cs - 1;
    return cb + s - cb * s;
}

float softLight(float cb, float cs)
{
    if (cs <= 0.5f) return cb - (1 - 2 * cs) * cb * (1 - cb);
    // The cubic and the square root meet at cb 0.25: ((4 - 12) * 0.25 + 4) * 0.25 = 0.5 =
    // sqrt(0.25).
    const float d = cb <= 0.25f ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
    return cb + (2 * cs - 1) * (d - cb);
}

float colorDodge(float cb, float cs)
{
    // The edge cases come before the division: a black backdrop stays 0 even under a white source,
    // and cs 1 would otherwise divide by zero.
    if (cb <= 0) return 0;
    if (cs >= 1) return 1;
    return std::min(1.0f, cb / (1 - cs));
}

float colorBurn(float cb, float cs)
{
    if (cb >= 1) return 1;
    if (cs <= 0) return 0;
    return 1 - std::min(1.0f, (1 - cb) / cs);
}

float separable(BlendMode mode, float cb, float cs)
{
    switch (mode) {
    case BlendMode::Multiply: return cb * cs;
    case BlendMode::Screen: return cb + cs - cb * cs;
    // Overlay is hard light with its arguments swapped, so the backdrop chooses the half of the
    // formula.
    case BlendMode::Overlay: return hardLight(cs, cb);
    case BlendMode::Darken: return std::min(cb, cs);
    case BlendMode::Lighten: return std::max(cb, cs);
    case BlendMode::ColorDodge: return colorDodge(cb, cs);
    case BlendMode::ColorBurn: return colorBurn(cb, cs);
    case BlendMode::HardLight: return hardLight(cb, cs);
    case BlendMode::SoftLight: return softLight(cb, cs);
    case BlendMode::Difference: return std::abs(cb - cs);
    case BlendMode::Exclusion: return cb + cs - 2 * cb * cs;
    case BlendMode::LinearDodge: return std::min(1.0f, cb + cs);
    // Modes with no case here return the source unchanged.
    default: return cs;
    }
}

float lum(BlendColor c)
{
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

BlendColor clipColor(BlendColor c)
{
    const float l = lum(c);
    const float n = std::min({c.r, c.g, c.b});
    const float x = std::max({c.r, c.g, c.b});
    auto scale = [&](float factor) {
        c = {l + (c.r - l) * factor, l + (c.g - l) * factor, l + (c.b - l) * factor};
    };
    // Each factor keeps the luminance l while moving the out-of-range extreme onto the bound: new
    // n = l + (n - l) * l / (l - n) = 0.
    if (n < 0) scale(l / (l - n));
    if (x > 1) scale((1 - l) / (x - l));
    return c;
}

BlendColor setLum(BlendColor c, float l)
{
    const float d = l - lum(c);
    return clipColor({c.r + d, c.g + d, c.b + d});
}

float sat(BlendColor c)
{
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}

// The colour with its channels spread to saturation s, keeping their order.
BlendColor setSat(BlendColor c, float s)
{
    // The pointers let the sort rank the channels while the writes below still land in r, g and b.
    float* ch[3] = {&c.r, &c.g, &c.b};
    std::sort(ch, ch + 3, [](const float* a, const float* b) { return *a < *b; });
    float& lo = *ch[0];
    float& mid = *ch[1];
    float& hi = *ch[2];
    // A grey colour has no spread and becomes black. Otherwise mid keeps its relative place: (0.2,
    // 0.5, 0.8) with s 0.3 gives (0, 0.15, 0.3).
    if (hi > lo) {
        mid = (mid - lo) * s / (hi - lo);
        hi = s;
    } else {
        mid = hi = 0;
    }
    lo = 0;
    return c;
}

} // namespace

BlendColor blendColors(BlendMode mode, BlendColor cb, BlendColor cs)
{
    switch (mode) {
    case BlendMode::Normal: return cs;
    case BlendMode::Hue: return setLum(setSat(cs, sat(cb)), lum(cb));
    case BlendMode::Saturation: return setLum(setSat(cb, sat(cs)), lum(cb));
    case BlendMode::Color: return setLum(cs, lum(cb));
    case BlendMode::Luminosity: return setLum(cb, lum(cs));
    default: return {separable(mode, cb.r, cs.r), separable(mode, cb.g, cs.g), separable(mode, cb.b, cs.b)};
    }
}

BlendPixel compositePixel(BlendMode mode, BlendPixel b, BlendPixel s)
{
    if (mode == BlendMode::PlusLighter)
        return {std::min(1.0f, s.r + b.r), std::min(1.0f, s.g + b.g), std::min(1.0f, s.b + b.b), std::min(1.0f, s.a + b.a)};
    const auto unpremultiplied = [](const BlendPixel& p) {
        // A fully transparent pixel un-premultiplies to black; its zero alpha removes it from the
        // both term anyway.
        return p.a > 0 ? BlendColor{p.r / p.a, p.g / p.a, p.b / p.a} : BlendColor{};
    };
    const BlendColor mixed = blendColors(mode, unpremultiplied(b), unpremultiplied(s));
    // With a source alpha of 0.5 over an opaque backdrop, keepS is 0, keepB is 0.5, both is 0.5
    // and the output alpha is 1.
    const float both = s.a * b.a;
    const float keepS = 1 - b.a;
    const float keepB = 1 - s.a;
    return {s.r * keepS + b.r * keepB + both * mixed.r, s.g * keepS + b.g * keepB + both * mixed.g,
            s.b * keepS + b.b * keepB + both * mixed.b, s.a + b.a - both};
}
