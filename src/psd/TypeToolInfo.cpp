#include "psd/TypeToolInfo.h"

#include "psd/ByteWriter.h"
#include "psd/EngineDataDocument.h"
#include "psd/EngineDataWriter.h"
#include "psd/FourCC.h"
#include "psd/LayerInfoBlock.h"

namespace {

constexpr int typeToolVersion = 1;
constexpr int textVersion = 50;
constexpr int descriptorVersion = 16;
constexpr int warpVersion = 1;

void appendTextDescriptor(ByteWriter& w, const QString& text, const QByteArray& engineData)
{
    w.appendUInt32Big(descriptorVersion);
    w.appendUnicode16StringWithLength(QString()); // descriptor name
    w.appendIDString(QStringLiteral("TxLr"));     // class ID
    w.appendUInt32Big(6);                         // item count
    w.appendIDString(QStringLiteral("Txt"));
    w.appendCString(FourCC::typeText);
    w.appendUnicode16StringWithLength(text);
    w.appendIDString(QStringLiteral("textGridding"));
    w.appendCString(FourCC::typeEnum);
    w.appendUTF8String(QStringLiteral("textGridding"));
    w.appendIDString(QStringLiteral("Rnd"));
    w.appendIDString(QStringLiteral("Ornt"));
    w.appendCString(FourCC::typeEnum);
    w.appendIDString(QStringLiteral("Ornt"));
    w.appendIDString(QStringLiteral("Hrzn"));
    w.appendIDString(QStringLiteral("AntA"));
    w.appendCString(FourCC::typeEnum);
    w.appendIDString(QStringLiteral("Annt"));
    w.appendIDString(QStringLiteral("AnSm"));
    w.appendIDString(QStringLiteral("TextIndex"));
    w.appendCString(FourCC::typeLong);
    w.appendUInt32Big(0);
    w.appendIDString(QStringLiteral("EngineData"));
    w.appendCString(FourCC::typeRawData);
    w.appendUInt32Big(engineData.size());
    w.appendData(engineData);
}

void appendWarpDescriptor(ByteWriter& w)
{
    w.appendUInt16Big(warpVersion);
    w.appendUInt32Big(descriptorVersion);
    w.appendUnicode16StringWithLength(QString()); // descriptor name
    w.appendUTF8String(QStringLiteral("warp"));   // class ID
    w.appendUInt32Big(5);                         // item count
    w.appendUTF8String(QStringLiteral("warpStyle"));
    w.appendCString(FourCC::typeEnum);
    w.appendUTF8String(QStringLiteral("warpStyle"));
    w.appendUTF8String(QStringLiteral("warpNone"));
    w.appendUTF8String(QStringLiteral("warpValue"));
    w.appendCString(FourCC::typeDouble);
    w.appendDouble(0.0);
    w.appendUTF8String(QStringLiteral("warpPerspective"));
    w.appendCString(FourCC::typeDouble);
    w.appendDouble(0.0);
    w.appendUTF8String(QStringLiteral("warpPerspectiveOther"));
    w.appendCString(FourCC::typeDouble);
    w.appendDouble(0.0);
    w.appendUTF8String(QStringLiteral("warpRotate"));
    w.appendCString(FourCC::typeEnum);
    w.appendIDString(QStringLiteral("Ornt"));
    w.appendIDString(QStringLiteral("Hrzn"));
    w.increaseLengthBy(17);                       // text bounds, not written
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
    w.appendUInt16Big(typeToolVersion);
    w.appendDouble(1.0);       // transform xx
    w.appendDouble(0.0);       // xy
    w.appendDouble(0.0);       // yx
    w.appendDouble(1.0);       // yy
    w.appendDouble(bounds().x); // tx
    w.appendDouble(bounds().y); // ty
    w.appendUInt16Big(textVersion);
    appendTextDescriptor(w, text(), textRawData());
    appendWarpDescriptor(w);
    return payload;
}

QByteArray TypeToolInfo::data() const
{
    return LayerInfoBlock::block(FourCC::typeTool, textData());
}
