#include "psd/LayerInfoBlock.h"

#include "psd/ByteWriter.h"
#include "psd/FourCC.h"

namespace {

enum SectionType : uint32_t { closedFolder = 2, boundingSectionDivider = 3 };

} // namespace

QByteArray LayerInfoBlock::block(QByteArrayView key, QByteArrayView data)
{
    return block(key, [&](ByteWriter& w) { w.appendData(data); });
}

QByteArray LayerInfoBlock::startGroup()
{
    return block(FourCC::sectionDivider, [](ByteWriter& w) {
        w.appendUInt32Big(boundingSectionDivider);
    });
}

QByteArray LayerInfoBlock::endGroup(QByteArrayView blendKey)
{
    return block(FourCC::sectionDivider, [&](ByteWriter& w) {
        w.appendUInt32Big(closedFolder);
        w.appendCString(FourCC::resourceSignature);
        w.appendCString(blendKey.isEmpty() ? FourCC::passThroughBlend : blendKey);
    });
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
    return block(FourCC::solidColor, [&](ByteWriter& w) {
        w.appendUInt32Big(16); // descriptor version
        appendColorContent(w, QStringLiteral("null"), color);
    });
}

QByteArray LayerInfoBlock::unicodeName(const QString& name)
{
    return block(FourCC::unicodeName, [&](ByteWriter& w) {
        w.appendUInt32Big(name.size()); // UTF-16 code units
        for (QChar unit : name) w.appendUInt16Big(unit.unicode());
    });
}
