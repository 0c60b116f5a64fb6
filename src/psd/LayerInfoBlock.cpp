#include "psd/LayerInfoBlock.h"

#include "psd/ByteWriter.h"
#include "psd/FourCC.h"

namespace {

enum SectionType : uint32_t { closedFolder = 2, boundingSectionDivider = 3 };

} // namespace

QByteArray LayerInfoBlock::block(QByteArrayView key, QByteArrayView data)
{
    const bool pad = data.size() % 2 != 0;
    QByteArray out;
    ByteWriter w(out);
    w.appendCString(FourCC::resourceSignature);
    w.appendCString(key);
    w.appendUInt32Big(data.size() + (pad ? 1 : 0));
    w.appendData(data);
    if (pad) w.increaseLengthBy(1);
    return out;
}

QByteArray LayerInfoBlock::startGroup()
{
    QByteArray data;
    ByteWriter w(data);
    w.appendUInt32Big(boundingSectionDivider);
    return block(FourCC::sectionDivider, data);
}

QByteArray LayerInfoBlock::endGroup(QByteArrayView blendKey)
{
    QByteArray data;
    ByteWriter w(data);
    w.appendUInt32Big(closedFolder);
    w.appendCString(FourCC::resourceSignature);
    w.appendCString(blendKey.isEmpty() ? FourCC::passThroughBlend : blendKey);
    return block(FourCC::sectionDivider, data);
}

void LayerInfoBlock::appendColorContent(ByteWriter& w, const QString& classID, const TextColor& color)
{
    w.appendUnicode16StringWithLength(QString()); // class name
    w.appendIDString(classID);                   // class ID
    w.appendUInt32Big(1);                        // item count
    w.appendIDString(QStringLiteral("Clr "));
    w.appendCString(FourCC::typeObject);
    appendRgbColor(w, color);
}

void LayerInfoBlock::appendRgbColor(ByteWriter& w, const TextColor& color)
{
    w.appendUnicode16StringWithLength(QString());
    w.appendIDString(QStringLiteral("RGBC"));
    w.appendUInt32Big(3);
    w.appendIDString(QStringLiteral("Rd  "));
    w.appendCString(FourCC::typeDouble);
    w.appendDouble(255.0 * color.red);
    w.appendIDString(QStringLiteral("Grn "));
    w.appendCString(FourCC::typeDouble);
    w.appendDouble(255.0 * color.green);
    w.appendIDString(QStringLiteral("Bl  "));
    w.appendCString(FourCC::typeDouble);
    w.appendDouble(255.0 * color.blue);
}

QByteArray LayerInfoBlock::solidColor(const TextColor& color)
{
    QByteArray data;
    ByteWriter w(data);
    w.appendUInt32Big(16); // descriptor version
    appendColorContent(w, QStringLiteral("null"), color);
    return block(FourCC::solidColor, data);
}

QByteArray LayerInfoBlock::unicodeName(const QString& name)
{
    QByteArray data;
    ByteWriter w(data);
    w.appendUInt32Big(name.size());
    for (QChar unit : name) w.appendUInt16Big(unit.unicode());
    return block(FourCC::unicodeName, data);
}
