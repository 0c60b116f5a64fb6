/*
 * Builds the type tool block of an editable text layer. The layer's text goes through the engine
 * data writer, that document is wrapped in a text descriptor, a fixed no-warp descriptor follows,
 * and everything is framed as one layer info block. data calls textData, which calls textRawData,
 * so each call serialises the current LayerText values from scratch.
 */
#include "psd/TypeToolInfo.h"

#include "psd/ByteWriter.h"
#include "psd/Descriptor.h"
#include "psd/EngineDataDocument.h"
#include "psd/EngineDataWriter.h"
#include "psd/FourCC.h"
#include "psd/LayerInfoBlock.h"

namespace {

// Version numbers written ahead of the type tool payload, the text descriptor and the warp
// descriptor.
constexpr int typeToolVersion = 1;
constexpr int textVersion = 50;
constexpr int warpVersion = 1;

// The text, its settings and its engine data.
Descriptor textDescriptor(const QString& text, const QByteArray& engineData)
{
    // Gridding, orientation, anti-aliasing and text index are fixed; only the text and its engine
    // data change from layer to layer.
    return Descriptor(QStringLiteral("TxLr"))
        .addText(QStringLiteral("Txt"), text)
        .addEnum(QStringLiteral("textGridding"), QStringLiteral("textGridding"), QStringLiteral("Rnd"))
        .addEnum(QStringLiteral("Ornt"), QStringLiteral("Ornt"), QStringLiteral("Hrzn"))
        .addEnum(QStringLiteral("AntA"), QStringLiteral("Annt"), QStringLiteral("AnSm"))
        .addLong(QStringLiteral("TextIndex"), 0)
        .addRawData(QStringLiteral("EngineData"), engineData);
}

// No warp.
Descriptor warpDescriptor()
{
    return Descriptor(QStringLiteral("warp"), Descriptor::ClassIdForm::Name)
        .addEnum(QStringLiteral("warpStyle"), QStringLiteral("warpStyle"), QStringLiteral("warpNone"))
        .addDouble(QStringLiteral("warpValue"), 0.0)
        .addDouble(QStringLiteral("warpPerspective"), 0.0)
        .addDouble(QStringLiteral("warpPerspectiveOther"), 0.0)
        .addEnum(QStringLiteral("warpRotate"), QStringLiteral("Ornt"), QStringLiteral("Hrzn"));
}

} // namespace

QByteArray TypeToolInfo::textRawData() const
{
    QByteArray data;
    EngineDataWriter writer(data);
    EngineDataDocument::write(writer, *this);
    return data;
}

QByteArray TypeToolInfo::textData() const
{
    QByteArray payload;
    ByteWriter w(payload);
    // The transform has unit scale and no skew, and its translation is the origin of the text's
    // bounds, so the text is placed by bounds() alone.
    w.appendUInt16Big(typeToolVersion);
    w.appendDouble(1.0);       // transform xx
    w.appendDouble(0.0);       // xy
    w.appendDouble(0.0);       // yx
    w.appendDouble(1.0);       // yy
    w.appendDouble(bounds().x); // tx
    w.appendDouble(bounds().y); // ty
    w.appendUInt16Big(textVersion);
    w.appendUInt32Big(Descriptor::version);
    // Both the text and the engine data are built from the same LayerText, so they cannot
    // disagree.
    textDescriptor(text(), textRawData()).appendTo(w);
    w.appendUInt16Big(warpVersion);
    w.appendUInt32Big(Descriptor::version);
    warpDescriptor().appendTo(w);
    w.increaseLengthBy(17);    // text bounds, not written
    return payload;
}

QByteArray TypeToolInfo::data() const
{
    return LayerInfoBlock::block(FourCC::typeTool, textData());
}
