#include "psd/GradientFill.h"

#include "psd/ByteWriter.h"
#include "psd/DescriptorItems.h"
#include "psd/FourCC.h"
#include "psd/LayerInfoBlock.h"

#include <cmath>

using namespace DescriptorItems;

namespace {

constexpr int descriptorVersion = 16;
// Stop locations run from 0 to this over the gradient.
constexpr double kLocationRange = 4096;
// Colour stops sit halfway between their neighbours' colours.
constexpr int kMidpoint = 50;
// How far short of a quarter turn a vertical gradient is written, in degrees.
constexpr double kQuarterTurnHair = 1e-6;

int32_t location(double position)
{
    return int32_t(std::lround(position * kLocationRange));
}

} // namespace

double GradientFill::angle() const
{
    if (gradient_.kind == LayerGradient::Kind::Radial) return 0;
    const double a = gradient_.angle;
    return std::abs(std::abs(a) - 90) < kQuarterTurnHair ? a - kQuarterTurnHair : a;
}

double GradientFill::scale() const
{
    const double a = angle();
    const double share = (a - 90 * std::floor(a / 90)) / 90; // of a quarter turn past the last one
    const double readersLength = (1 - share) * box_.width + share * box_.height;
    if (readersLength <= 0) return 100;
    const double length = gradient_.kind == LayerGradient::Kind::Radial ? 2 * gradient_.length : gradient_.length;
    return 100 * length / readersLength;
}

void GradientFill::appendGradient(ByteWriter& w) const
{
    w.appendIDString(QStringLiteral("Grad"));
    w.appendCString(FourCC::typeObject);
    w.appendUnicode16StringWithLength(QString());    // class name
    w.appendIDString(QStringLiteral("Grdn"));
    w.appendUInt32Big(5);                            // item count
    w.appendIDString(QStringLiteral("Nm  "));
    w.appendCString(FourCC::typeText);
    w.appendUnicode16StringWithLength(QStringLiteral("Custom"));
    appendEnum(w, QStringLiteral("GrdF"), QStringLiteral("GrdF"), QStringLiteral("CstS"));
    appendDouble(w, QStringLiteral("Intr"), kLocationRange); // smoothness
    w.appendIDString(QStringLiteral("Clrs"));
    w.appendCString(FourCC::typeList);
    w.appendUInt32Big(int64_t(gradient_.stops.size()));
    for (const GradientStop& stop : gradient_.stops) {
        w.appendCString(FourCC::typeObject);
        w.appendUnicode16StringWithLength(QString());
        w.appendIDString(QStringLiteral("Clrt"));
        w.appendUInt32Big(4);                        // item count
        w.appendIDString(QStringLiteral("Clr "));
        w.appendCString(FourCC::typeObject);
        LayerInfoBlock::appendRgbColor(w, stop.color);
        appendEnum(w, QStringLiteral("Type"), QStringLiteral("Clry"), QStringLiteral("UsrS"));
        appendLong(w, QStringLiteral("Lctn"), location(stop.position));
        appendLong(w, QStringLiteral("Mdpn"), kMidpoint);
    }
    w.appendIDString(QStringLiteral("Trns"));
    w.appendCString(FourCC::typeList);
    w.appendUInt32Big(2);                            // opaque from end to end
    for (double position : {0.0, 1.0}) {
        w.appendCString(FourCC::typeObject);
        w.appendUnicode16StringWithLength(QString());
        w.appendIDString(QStringLiteral("TrnS"));
        w.appendUInt32Big(3);                        // item count
        appendUnitFloat(w, QStringLiteral("Opct"), FourCC::unitPercent, 100.0);
        appendLong(w, QStringLiteral("Lctn"), location(position));
        appendLong(w, QStringLiteral("Mdpn"), kMidpoint);
    }
}

void GradientFill::appendDescriptor(ByteWriter& w) const
{
    w.appendUnicode16StringWithLength(QString());    // class name
    w.appendIDString(QStringLiteral("null"));
    w.appendUInt32Big(8);                            // item count
    appendGradient(w);
    appendUnitFloat(w, QStringLiteral("Angl"), FourCC::unitAngle, angle());
    appendEnum(w, QStringLiteral("Type"), QStringLiteral("GrdT"),
               gradient_.kind == LayerGradient::Kind::Radial ? QStringLiteral("Rdl ") : QStringLiteral("Lnr "));
    appendBoolean(w, QStringLiteral("Rvrs"), false);
    appendBoolean(w, QStringLiteral("Dthr"), false);
    appendBoolean(w, QStringLiteral("Algn"), true);  // laid over the layer's box
    appendUnitFloat(w, QStringLiteral("Scl "), FourCC::unitPercent, scale());
    w.appendIDString(QStringLiteral("Ofst"));
    w.appendCString(FourCC::typeObject);
    w.appendUnicode16StringWithLength(QString());
    w.appendIDString(QStringLiteral("Pnt "));
    w.appendUInt32Big(2);                            // item count
    appendUnitFloat(w, QStringLiteral("Hrzn"), FourCC::unitPercent, 0.0);
    appendUnitFloat(w, QStringLiteral("Vrtc"), FourCC::unitPercent, 0.0);
}

QByteArray GradientFill::block() const
{
    QByteArray data;
    ByteWriter w(data);
    w.appendUInt32Big(descriptorVersion);
    appendDescriptor(w);
    return LayerInfoBlock::block(FourCC::gradientFill, data);
}
