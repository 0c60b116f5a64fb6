#include "psd/PsdFileFormat.h"

#include "model/Assert.h"
#include "psd/ByteWriter.h"
#include "psd/FourCC.h"
#include "psd/MacRoman.h"
#include "psd/PsdAdditionalLayerInformation.h"
#include "psd/PsdPlanes.h"
#include "psd/TypeToolInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int channelCount = 4;
constexpr int bitsPerChannel = 8;
constexpr int rgbColorMode = 3;
constexpr int rawCompression = 0;
constexpr uint8_t groupFlags = 0x18; // bit 3: bit 4 is meaningful; bit 4: no pixel data
constexpr qsizetype headerSize = 44;
constexpr qsizetype groupChannelDataSize = 4 * 2;

// Length byte, Mac OS Roman bytes, zeros up to a multiple of 4. The length
// byte counts the bytes that follow, never more than maxNameLength.
QByteArray nameField(const QString& name)
{
    const QByteArray roman = MacRoman::encodeLossy(name).left(PsdFileFormat::maxNameLength);
    QByteArray field;
    ByteWriter w(field);
    w.appendByte(uint8_t(roman.size()));
    w.appendData(roman);
    w.increaseLengthBy((4 - field.size() % 4) % 4);
    return field;
}

uint8_t opacityByte(float opacity)
{
    if (!(opacity > 0.0f)) return 0;
    return uint8_t(std::min(opacity, 1.0f) * 255.0f);
}

int64_t truncatedCoordinate(double v)
{
    return int64_t(std::trunc(v));
}

// The file header and the lengths in front of the layer records.
void appendHeader(const TSImage& root, int64_t sectionSize, int64_t count, QByteArray& out)
{
    ByteWriter w(out);
    w.appendCString(FourCC::fileSignature);
    w.appendUInt16Big(1);                // version
    w.increaseLengthBy(6);               // reserved
    w.appendUInt16Big(channelCount);
    w.appendUInt32Big(root.height());
    w.appendUInt32Big(root.width());
    w.appendUInt16Big(bitsPerChannel);
    w.appendUInt16Big(rgbColorMode);
    w.appendUInt32Big(0);                // colour mode data length
    w.appendUInt32Big(0);                // image resources length
    w.appendUInt32Big(sectionSize + 10); // layer and mask information length
    w.appendUInt32Big(sectionSize + 2);  // layer information length
    w.appendUInt16Big(-count);           // negative: alpha of the merged result in the first channel
}

} // namespace

// Whether a layer leaves anything in the document: a leaf with pixels, or a
// group with such a leaf somewhere below it. Layers without are not written.
bool PsdFileFormat::isWritten(const TSLayer& layer)
{
    if (!layer.isGroup()) return !layer.empty();
    const LayerList& children = *layer.children();
    return std::any_of(children.begin(), children.end(), [](const LayerPtr& child) { return isWritten(*child); });
}

Status PsdFileFormat::write(const TSImage& root, QByteArray& out)
{
    // A document without layers still gets one, blank, so readers that
    // expect a layer section find one.
    if (!isWritten(root)) {
        TSImage blank({double(root.width()), double(root.height())});
        blank.addLayer(Bitmap::bitmapRGBAWithSize({double(root.width()), double(root.height())}), QString(), {0, 0});
        return write(blank, out);
    }

    QByteArray records;
    int64_t imageSize = 0;
    const int64_t count = writeLayerGroupInfo(root, records, imageSize);
    const int64_t sectionSize = imageSize + records.size();
    if (count > maxLayerCount)
        return Error::tessary(Error::DocumentTooLarge, QStringLiteral("The document has %1 layers and groups; a PSD file holds at most %2.")
            .arg(count).arg(maxLayerCount));
    if (sectionSize + 10 > int64_t(std::numeric_limits<uint32_t>::max()))
        return Error::tessary(Error::DocumentTooLarge, QStringLiteral("The document's layers need %1 bytes; a PSD file holds at most 4 GiB of layers.")
            .arg(sectionSize));

    const BitmapPtr merged = root.compositedImage();
    out.reserve(out.size() + headerSize + sectionSize + 6 + merged->bytesPerPlane());

    appendHeader(root, sectionSize, count, out);
    out.append(records);
    writeImageData(root, out);
    ByteWriter w(out);
    w.appendUInt32Big(0);                // global layer mask information length
    w.appendUInt16Big(rawCompression);   // merged image
    appendImage(merged.get(), out, 0, false);
    return {};
}

int64_t PsdFileFormat::writeLayerGroupInfo(const TSLayerGroup& group, QByteArray& out, int64_t& imageSize)
{
    int64_t count = 0;
    for (const LayerPtr& child : *group.children()) {
        TS_REQUIRE(child);
        if (!isWritten(*child)) continue;
        if (child->isGroup()) {
            const auto& sub = static_cast<const TSLayerGroup&>(*child);
            writeLayerInfo(sub, out, PsdAdditionalLayerInformation::startGroup());
            const int64_t inner = writeLayerGroupInfo(sub, out, imageSize);
            writeLayerInfo(sub, out, PsdAdditionalLayerInformation::endGroup());
            imageSize += 2 * groupChannelDataSize;
            count += inner + 2;
        } else {
            writeLayerInfo(*child, out);
            imageSize += channelCount * channelSizeFor(child->image().get());
            ++count;
        }
    }
    return count;
}

void PsdFileFormat::writeLayerInfo(const TSLayer& layer, QByteArray& out, const QByteArray& sectionBlock)
{
    const QString layerName = layer.name().left(maxNameLength);
    const QByteArray name = nameField(layerName);
    QByteArray blocks = PsdAdditionalLayerInformation::unicodeName(layerName);
    for (const LayerInfoEntry& entry : layer.additionalLayerInformation()) blocks.append(layerInfoBytes(entry));
    if (layer.isGroup()) blocks.append(sectionBlock);
    else if (layer.editableText()) blocks.append(TypeToolInfo(*layer.editableText()).data());

    const BitmapPtr bitmap = layer.isGroup() ? nullptr : layer.image();
    const Rect rect = bitmap ? layer.contentRect() : Rect{};
    // Right and bottom follow from the bitmap's size, so the rectangle always
    // matches the channel data, even for a fractional position.
    const int64_t top = truncatedCoordinate(rect.y);
    const int64_t left = truncatedCoordinate(rect.x);
    const int64_t bottom = top + (bitmap ? bitmap->height() : 0);
    const int64_t right = left + (bitmap ? bitmap->width() : 0);
    const int64_t channelSize = channelSizeFor(bitmap.get());

    ByteWriter w(out);
    w.appendUInt32Big(top);
    w.appendUInt32Big(left);
    w.appendUInt32Big(bottom);
    w.appendUInt32Big(right);
    w.appendUInt16Big(channelCount);
    w.appendUInt16Big(-1); // transparency
    w.appendUInt32Big(channelSize);
    w.appendUInt16Big(0);  // red
    w.appendUInt32Big(channelSize);
    w.appendUInt16Big(1);  // green
    w.appendUInt32Big(channelSize);
    w.appendUInt16Big(2);  // blue
    w.appendUInt32Big(channelSize);
    w.appendCString(FourCC::resourceSignature);
    w.appendCString(FourCC::normalBlend);
    w.appendByte(opacityByte(layer.opacity()));
    w.appendByte(0);       // clipping
    w.appendByte(bitmap ? 0 : groupFlags);
    w.appendByte(0);       // filler
    w.appendUInt32Big(8 + name.size() + blocks.size()); // extra data length
    w.appendUInt32Big(0);  // layer mask data length
    w.appendUInt32Big(0);  // blending ranges length
    w.appendData(name);
    w.appendData(blocks);
}

void PsdFileFormat::writeImageData(const TSLayerGroup& group, QByteArray& out)
{
    for (const LayerPtr& child : *group.children()) {
        TS_REQUIRE(child);
        if (!isWritten(*child)) continue;
        if (child->isGroup()) {
            out.append(groupChannelDataSize, '\0'); // the divider record's empty channels
            writeImageData(static_cast<const TSLayerGroup&>(*child), out);
            out.append(groupChannelDataSize, '\0'); // the folder record's empty channels
        } else {
            appendImage(child->image().get(), out, 2, true);
        }
    }
}

void PsdFileFormat::appendImage(const Bitmap* image, QByteArray& out, int prefixZeros, bool swizzleChannels)
{
    TS_REQUIRE(image);
    TS_REQUIRE(image->numberOfPlanes() == 1);
    TS_REQUIRE(image->bitsPerPixel() == 32);
    const qsizetype start = out.size();
    const qsizetype planeSize = qsizetype(image->width() * image->height()) + prefixZeros;
    out.resize(start + channelCount * planeSize);
    PsdPlanes::fill(*image, out.data() + start, prefixZeros, swizzleChannels);
}

int64_t PsdFileFormat::channelSizeFor(const Bitmap* image)
{
    if (!image) return 2;
    return int64_t(double(image->width()) * double(image->height()) + 2.0);
}
