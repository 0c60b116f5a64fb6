/*
 * Builds the fixed-content layer information blocks. Each goes through the template block, which
 * writes the signature, the key and a four-byte length and pads the body, so the bodies here write
 * only their own data. The group blocks belong in pairs: startGroup's record comes before a
 * group's children and endGroup's after them.
 */
#include "psd/LayerInfoBlock.h"

#include "psd/ByteWriter.h"
#include "psd/ColorDescriptor.h"
#include "psd/Descriptor.h"
#include "psd/FourCC.h"

namespace {

// Section divider type codes, one for each of the two group blocks.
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
        // An empty key is replaced by pass-through, so the divider always carries four blend key
        // bytes.
        w.appendCString(blendKey.isEmpty() ? FourCC::passThroughBlend : blendKey);
    });
}

QByteArray LayerInfoBlock::solidColor(const TextColor& color)
{
    return block(FourCC::solidColor, [&](ByteWriter& w) {
        w.appendUInt32Big(Descriptor::version);
        ColorDescriptor::content(QStringLiteral("null"), color).appendTo(w);
    });
}

QByteArray LayerInfoBlock::unicodeName(const QString& name)
{
    return block(FourCC::unicodeName, [&](ByteWriter& w) {
        // Writes the count, then each code unit big endian; a surrogate pair counts as two.
        w.appendUInt32Big(name.size()); // UTF-16 code units
        for (QChar unit : name) w.appendUInt16Big(unit.unicode());
    });
}
