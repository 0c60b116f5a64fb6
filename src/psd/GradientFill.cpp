/*
 * Turns a LayerGradient and the layer's box into a gradient fill block. block wraps the descriptor
 * version and descriptor(), and descriptor() combines gradientDescriptor's stops with angle() and
 * scale(). scale() calls angle(), so the nudged angle is used both in the written angle field and
 * in the length computation. Nothing is cached: each call rebuilds the descriptor from gradient_
 * and box_.
 */
#include "psd/GradientFill.h"

#include "psd/ByteWriter.h"
#include "psd/ColorDescriptor.h"
#include "psd/FourCC.h"
#include "psd/LayerInfoBlock.h"

#include <cmath>

namespace {

// Stop locations run from 0 to this over the gradient.
constexpr double kLocationRange = 4096;
// Colour stops sit halfway between their neighbours' colours.
constexpr int kMidpoint = 50;
// How far short of a quarter turn a vertical gradient is written, in degrees.
constexpr double kQuarterTurnHair = 1e-6;

int32_t location(double position)
{
    // lround rounds halves away from zero, so a position of 0.5 gives 2048 and 1.0 gives 4096.
    return int32_t(std::lround(position * kLocationRange));
}

} // namespace

double GradientFill::angle() const
{
    // Radial fills are written at 0°, so their scale below is measured against the box's width.
    if (gradient_.kind == LayerGradient::Kind::Radial) return 0;
    const double a = gradient_.angle;
    // For 90 and -90 alike the result is the angle minus the hair. This keeps the quarter-turn
    // share in scale() just under 1 rather than 0.
    return std::abs(std::abs(a) - 90) < kQuarterTurnHair ? a - kQuarterTurnHair : a;
}

double GradientFill::scale() const
{
    const double a = angle();
    // For 30°, share is 1/3. For -30°, floor gives -1, so share is 60/90 = 2/3. For 90 minus the
    // hair, share is just under 1, not 0 as it would be at exactly 90.
    const double share = (a - 90 * std::floor(a / 90)) / 90; // of a quarter turn past the last one
    // For example, at 30° with a 200 x 100 box this is 2/3 × 200 + 1/3 × 100 ≈ 166.7. A linear
    // length of 100 then gives a scale of 60.
    const double readersLength = (1 - share) * box_.width + share * box_.height;
    // An empty box would divide by zero, so the scale falls back to 100 %.
    if (readersLength <= 0) return 100;
    // Readers take half the measured length as a radial fill's radius, so the radius is doubled. A
    // radius of 50 on a box 200 wide gives a scale of 50.
    const double length = gradient_.kind == LayerGradient::Kind::Radial ? 2 * gradient_.length : gradient_.length;
    return 100 * length / readersLength;
}

Descriptor GradientFill::gradientDescriptor() const
{
    std::vector<Descriptor> colorStops;
    for (const GradientStop& stop : gradient_.stops)
        colorStops.push_back(Descriptor(QStringLiteral("Clrt"))
                                 .addObject(QStringLiteral("Clr "), ColorDescriptor::rgb(stop.color))
                                 .addEnum(QStringLiteral("Type"), QStringLiteral("Clry"), QStringLiteral("UsrS"))
                                 .addLong(QStringLiteral("Lctn"), location(stop.position))
                                 .addLong(QStringLiteral("Mdpn"), kMidpoint));
    // Two stops, at locations 0 and 4096, both at 100 %.
    std::vector<Descriptor> opacityStops; // opaque from end to end
    for (double position : {0.0, 1.0})
        opacityStops.push_back(Descriptor(QStringLiteral("TrnS"))
                                   .addUnitFloat(QStringLiteral("Opct"), FourCC::unitPercent, 100.0)
                                   .addLong(QStringLiteral("Lctn"), location(position))
                                   .addLong(QStringLiteral("Mdpn"), kMidpoint));
    return Descriptor(QStringLiteral("Grdn"))
        .addText(QStringLiteral("Nm  "), QStringLiteral("Custom"))
        .addEnum(QStringLiteral("GrdF"), QStringLiteral("GrdF"), QStringLiteral("CstS"))
        .addDouble(QStringLiteral("Intr"), kLocationRange) // smoothness
        .addList(QStringLiteral("Clrs"), colorStops)
        .addList(QStringLiteral("Trns"), opacityStops);
}

Descriptor GradientFill::descriptor() const
{
    const QString type = gradient_.kind == LayerGradient::Kind::Radial ? QStringLiteral("Rdl ") : QStringLiteral("Lnr ");
    return Descriptor(QStringLiteral("null"))
        .addObject(QStringLiteral("Grad"), gradientDescriptor())
        .addUnitFloat(QStringLiteral("Angl"), FourCC::unitAngle, angle())
        .addEnum(QStringLiteral("Type"), QStringLiteral("GrdT"), type)
        .addBool(QStringLiteral("Rvrs"), false)
        .addBool(QStringLiteral("Dthr"), false)
        .addBool(QStringLiteral("Algn"), true) // laid over the layer's box
        .addUnitFloat(QStringLiteral("Scl "), FourCC::unitPercent, scale())
        .addObject(QStringLiteral("Ofst"), Descriptor(QStringLiteral("Pnt "))
                                               .addUnitFloat(QStringLiteral("Hrzn"), FourCC::unitPercent, 0.0)
                                               .addUnitFloat(QStringLiteral("Vrtc"), FourCC::unitPercent, 0.0));
}

QByteArray GradientFill::block() const
{
    return LayerInfoBlock::block(FourCC::gradientFill, [&](ByteWriter& w) {
        // The descriptor version comes before the descriptor inside the block's length.
        w.appendUInt32Big(Descriptor::version);
        descriptor().appendTo(w);
    });
}
