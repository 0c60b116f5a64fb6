#include "psd/PsdFileFormat.h"

#include "model/Assert.h"
#include "psd/ByteWriter.h"
#include "psd/FourCC.h"
#include "psd/LayerRecords.h"
#include "psd/LengthField.h"
#include "psd/PackBits.h"
#include "psd/PackedSize.h"
#include "psd/PsdPlanes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace {

// How much of a document is held before it is written out.
constexpr qsizetype kSpillBytes = 8 << 20;

constexpr int channelCount = PsdFileFormat::channelCount;
constexpr int bitsPerChannel = 8;
constexpr int rgbColorMode = 3;
constexpr qsizetype groupChannelDataSize = 4 * 2;

// One entry of a table of packed row lengths: 2 bytes, 4 in a large document.
void appendRowLength(ByteWriter& w, uint32_t length, bool large)
{
    if (large) w.appendUInt32Big(length);
    else w.appendUInt16Big(length);
}

// The file header: signature, version, channels, size, depth and colour mode.
void appendFileHeader(ByteWriter& w, const TSImage& root, bool large)
{
    w.appendCString(FourCC::fileSignature);
    w.appendUInt16Big(large ? 2 : 1);    // version
    w.increaseLengthBy(6);               // reserved
    w.appendUInt16Big(channelCount);
    w.appendUInt32Big(root.height());
    w.appendUInt32Big(root.width());
    w.appendUInt16Big(bitsPerChannel);
    w.appendUInt16Big(rgbColorMode);
}

// Packs `rows` rows of `width` bytes each from src onto the end of packed,
// their packed lengths onto the end of rowLengths.
void packRows(const uint8_t* src, std::size_t rows, std::size_t width, QByteArray& packed, std::vector<uint32_t>& rowLengths)
{
    const qsizetype start = packed.size();
    packed.resize(start + qsizetype(rows * PackBits::maxPackedLength(width)));
    auto* dst = reinterpret_cast<uint8_t*>(packed.data()) + start;
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t length = PackBits::pack(src + r * width, width, dst);
        rowLengths.push_back(uint32_t(length));
        dst += length;
    }
    packed.truncate(qsizetype(dst - reinterpret_cast<uint8_t*>(packed.data())));
}

// Appends `planes` planes of `height` rows of `width` bytes, consecutive at
// `src`, run-length coded: the compression code, the packed length of every
// row (all of the first plane's rows first), the packed rows in that order.
void appendPackedPlanes(const uint8_t* src, int planes, int64_t width, int64_t height, bool large, QByteArray& out)
{
    std::vector<uint32_t> rowLengths;
    QByteArray packed;
    packRows(src, std::size_t(planes) * std::size_t(height), std::size_t(width), packed, rowLengths);

    ByteWriter w(out);
    w.appendUInt16Big(PsdFileFormat::packBitsCompression);
    for (uint32_t length : rowLengths) appendRowLength(w, length, large); // packed row lengths
    w.appendData(packed);
}

// Appends the bitmap's shape mask as a raw channel: its compression code and samples.
void appendRawShapeMask(const Bitmap& image, QByteArray& out)
{
    ByteWriter w(out);
    w.appendUInt16Big(PsdFileFormat::rawCompression);
    w.appendData(PsdFileFormat::shapeMaskPlane(image));
}

// The bitmap's four un-premultiplied planes, without prefix bytes.
QByteArray planesOf(const Bitmap& image, bool swizzleChannels)
{
    QByteArray planes(qsizetype(channelCount * image.width() * image.height()), Qt::Uninitialized);
    PsdPlanes::fill(image, planes.data(), 0, swizzleChannels);
    return planes;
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

bool PsdFileFormat::hasShapeMask(const TSLayer& layer)
{
    return !layer.isGroup() && layer.editableShape() && layer.image();
}

bool PsdFileFormat::isLarge(const TSImage& root, PsdWriteOptions options)
{
    return options.large || root.width() > maxDimension || root.height() > maxDimension;
}

Status PsdFileFormat::write(const TSImage& root, QByteArray& out, PsdWriteOptions options)
{
    return writeTo(root, out, {}, options);
}

Status PsdFileFormat::write(const TSImage& root, const Drain& drain, PsdWriteOptions options)
{
    TS_REQUIRE(drain);
    QByteArray buffer;
    return writeTo(root, buffer, drain, options);
}

Status PsdFileFormat::writeTo(const TSImage& root, QByteArray& out, const Drain& drain, PsdWriteOptions options)
{
    // A document without layers still gets one, blank, so readers that
    // expect a layer section find one.
    if (!isWritten(root)) {
        TSImage blank({double(root.width()), double(root.height())});
        blank.addLayer(Bitmap::transparent({double(root.width()), double(root.height())}), QString(), {0, 0});
        return writeTo(blank, out, drain, options);
    }

    if (root.width() > maxLargeDimension || root.height() > maxLargeDimension)
        return Error::tessary(Error::DocumentTooLarge, QStringLiteral("The document is %1 × %2 px; a PSD file holds at most %3 px each way.")
            .arg(root.width()).arg(root.height()).arg(maxLargeDimension));
    options.large = isLarge(root, options);

    // Packed channels are coded first: the records hold their lengths.
    const PackedLeaves packed = packLeaves(root, options);
    const LayerRecords records(root, &packed.lengths, {double(root.width()), double(root.height())}, options.large);
    if (records.count() > maxLayerCount)
        return Error::tessary(Error::DocumentTooLarge, QStringLiteral("The document has %1 layers and groups; a PSD file holds at most %2.")
            .arg(records.count()).arg(maxLayerCount));
    // The layer information: the layer count, the records and their channel
    // data. The channel data is written after the lengths, a few megabytes at
    // a time, so the lengths come from the records. Packed channels can make
    // it odd; a zero byte after the channel data makes it even again.
    const int64_t unpaddedLength = 2 + records.bytes().size() + records.channelDataLength();
    const int64_t padding = unpaddedLength % 2;
    const int64_t layerInfoLength = unpaddedLength + padding;
    // The layer and mask information: the layer information with its length
    // field, then the global layer mask's length field.
    const int lengthWidth = options.large ? 8 : 4;
    const int64_t layerAndMaskLength = lengthWidth + layerInfoLength + 4;
    // Layers beyond what the 4-byte lengths count take the large format's.
    if (!options.large && layerAndMaskLength > int64_t(std::numeric_limits<uint32_t>::max())) {
        options.large = true;
        return writeTo(root, out, drain, options);
    }

    // Written out a few megabytes at a time; after a failure the rest is
    // made and dropped.
    Status drained;
    const auto spill = [&drain, &drained](QByteArray& bytes) {
        if (!drain || bytes.size() < kSpillBytes) return;
        if (drained) drained = drain(bytes);
        bytes.clear();
    };

    ByteWriter w(out);
    appendFileHeader(w, root, options.large);
    w.appendUInt32Big(0);                                // colour mode data length
    w.appendUInt32Big(0);                                // image resources length
    if (!drain) // room for the rest: the layer and mask information with its length, and the merged image
        out.reserve(out.size() + lengthWidth + layerAndMaskLength + 2 + int64_t(channelCount) * root.width() * root.height());
    appendLength(w, lengthWidth, layerAndMaskLength);    // layer and mask information length
    appendLength(w, lengthWidth, layerInfoLength);       // layer information length
    w.appendUInt16Big(-records.count());                 // negative: alpha of the merged result in the first channel
    w.appendData(records.bytes());
    spill(out);
    writeChannelData(root, packed, out, spill);         // channel data
    w.increaseLengthBy(padding);                         // layer information padding
    w.appendUInt32Big(0);                                // global layer mask information length
    if (drain) appendMergedImage(root, out, options, spill);
    else appendMergedImage(*root.compositedImage(), out, options);
    if (drain && drained) drained = drain(out);
    return drained;
}

std::vector<PsdFileFormat::ChannelLengths> PsdFileFormat::writeImageData(const TSLayerGroup& group, QByteArray& out,
                                                                         PsdWriteOptions options,
                                                                         const std::function<void(QByteArray&)>& spill)
{
    PackedLeaves packed = packLeaves(group, options);
    writeChannelData(group, packed, out, spill);
    return std::move(packed.lengths);
}

PsdFileFormat::PackedLeaves PsdFileFormat::packLeaves(const TSLayerGroup& root, PsdWriteOptions options)
{
    PackedLeaves packed;
    const std::function<void(const TSLayerGroup&)> walk = [&](const TSLayerGroup& group) {
        for (const LayerPtr& child : *group.children()) {
            TS_REQUIRE(child);
            if (!isWritten(*child)) continue;
            if (child->isGroup()) {
                walk(static_cast<const TSLayerGroup&>(*child));
                continue;
            }
            const Bitmap& image = *child->image();
            const bool masked = hasShapeMask(*child);
            if (options.compress || PackedSize::packsWell(image)) {
                QByteArray bytes;
                packed.lengths.push_back(appendPackedChannels(image, bytes, options.large, masked));
                packed.bytes.emplace(child.get(), std::move(bytes));
            } else {
                const int64_t raw = channelSizeFor(&image);
                packed.lengths.push_back({raw, raw, raw, raw, masked ? raw : 0});
            }
        }
    };
    walk(root);
    return packed;
}

void PsdFileFormat::writeChannelData(const TSLayerGroup& group, const PackedLeaves& packed, QByteArray& out,
                                     const std::function<void(QByteArray&)>& spill)
{
    for (const LayerPtr& child : *group.children()) {
        if (!isWritten(*child)) continue;
        if (child->isGroup()) {
            out.append(groupChannelDataSize, '\0'); // the divider record's empty channels
            writeChannelData(static_cast<const TSLayerGroup&>(*child), packed, out, spill);
            out.append(groupChannelDataSize, '\0'); // the folder record's empty channels
        } else if (const auto found = packed.bytes.find(child.get()); found != packed.bytes.end()) {
            out.append(found->second);
        } else {
            appendImage(child->image().get(), out, 2, true);
            if (hasShapeMask(*child)) appendRawShapeMask(*child->image(), out);
        }
        if (spill) spill(out);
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

PsdFileFormat::ChannelLengths PsdFileFormat::appendPackedChannels(const Bitmap& image, QByteArray& out, bool large,
                                                                  bool withMask)
{
    if (!canPackRows(image.width(), large)) {
        appendImage(&image, out, 2, true);
        const int64_t raw = channelSizeFor(&image);
        if (withMask) appendRawShapeMask(image, out);
        return {raw, raw, raw, raw, withMask ? raw : 0};
    }
    // A band of rows at a time: a page-tall layer is never copied whole.
    const int64_t width = image.width();
    const int64_t bandRows = std::max<int64_t>(1, kSpillBytes / (channelCount * std::max<int64_t>(1, width)));
    const int channels = channelCount + (withMask ? 1 : 0);
    // The planes of a band lie red, green, blue, alpha; channels go alpha first.
    constexpr std::array<int, channelCount> planeOfChannel{3, 0, 1, 2};
    std::array<QByteArray, channelCount + 1> packed;
    std::array<std::vector<uint32_t>, channelCount + 1> rowLengths;
    QByteArray band;
    QByteArray mask;
    for (int64_t top = 0; top < image.height(); top += bandRows) {
        const int64_t rows = std::min(bandRows, image.height() - top);
        const qsizetype pixels = qsizetype(width * rows);
        band.resize(channelCount * pixels);
        PsdPlanes::fillRows(image, top, rows, band.data());
        const auto* planes = reinterpret_cast<const uint8_t*>(band.constData());
        for (std::size_t c = 0; c < planeOfChannel.size(); ++c)
            packRows(planes + planeOfChannel[c] * pixels, std::size_t(rows), std::size_t(width), packed[c], rowLengths[c]);
        if (!withMask) continue;
        mask.resize(pixels);
        const uint8_t* alpha = planes + 3 * pixels;
        for (qsizetype i = 0; i < pixels; ++i) mask[i] = alpha[i] ? char(0xff) : char(0);
        packRows(reinterpret_cast<const uint8_t*>(mask.constData()), std::size_t(rows), std::size_t(width), packed[channelCount],
                 rowLengths[channelCount]);
    }
    ChannelLengths lengths{};
    for (int c = 0; c < channels; ++c) {
        const qsizetype start = out.size();
        ByteWriter w(out);
        w.appendUInt16Big(packBitsCompression);
        for (uint32_t length : rowLengths[std::size_t(c)]) appendRowLength(w, length, large); // packed row lengths
        w.appendData(packed[std::size_t(c)]);
        lengths[std::size_t(c)] = out.size() - start;
    }
    return lengths;
}

void PsdFileFormat::appendMergedImage(const Bitmap& image, QByteArray& out, PsdWriteOptions options)
{
    if (options.compress && canPackRows(image.width(), options.large)) {
        const QByteArray planes = planesOf(image, false);
        appendPackedPlanes(reinterpret_cast<const uint8_t*>(planes.constData()), channelCount, image.width(),
                           image.height(), options.large, out);
        return;
    }
    ByteWriter w(out);
    w.appendUInt16Big(rawCompression);
    appendImage(&image, out, 0, false);
}

void PsdFileFormat::appendMergedImage(const TSImage& root, QByteArray& out, PsdWriteOptions options,
                                      const std::function<void(QByteArray&)>& spill)
{
    if (!spill) return appendMergedImage(*root.compositedImage(), out, options);
    const int64_t width = std::max(0, root.width());
    const int64_t height = std::max(0, root.height());
    const int64_t bandRows = std::max<int64_t>(1, kSpillBytes / (channelCount * std::max<int64_t>(1, width)));
    // The four planes of rows [top, top + rows) of the composite.
    QByteArray band;
    const auto fillBand = [&](int64_t top, int64_t rows) {
        const BitmapPtr pixels = root.rowsWithWhiteBackground(true, top, rows);
        band.resize(qsizetype(channelCount * width * rows));
        PsdPlanes::fillRows(*pixels, 0, rows, band.data());
    };

    ByteWriter w(out);
    if (options.compress && canPackRows(width, options.large)) {
        std::array<QByteArray, channelCount> packed;
        std::array<std::vector<uint32_t>, channelCount> rowLengths;
        for (int64_t top = 0; top < height; top += bandRows) {
            const int64_t rows = std::min(bandRows, height - top);
            fillBand(top, rows);
            const auto* planes = reinterpret_cast<const uint8_t*>(band.constData());
            for (std::size_t p = 0; p < packed.size(); ++p)
                packRows(planes + int64_t(p) * rows * width, std::size_t(rows), std::size_t(width), packed[p], rowLengths[p]);
        }
        w.appendUInt16Big(packBitsCompression);
        for (const auto& lengths : rowLengths)
            for (uint32_t length : lengths) appendRowLength(w, length, options.large); // packed row lengths
        for (QByteArray& plane : packed) {
            w.appendData(plane);
            plane = QByteArray();
            spill(out);
        }
        return;
    }
    w.appendUInt16Big(rawCompression);
    for (int plane = 0; plane < channelCount; ++plane) {
        for (int64_t top = 0; top < height; top += bandRows) {
            const int64_t rows = std::min(bandRows, height - top);
            const qsizetype planeBytes = qsizetype(width * rows);
            if (plane == channelCount - 1) {
                out.append(planeBytes, char(0xff)); // alpha of an opaque composite
            } else {
                fillBand(top, rows);
                out.append(band.constData() + plane * planeBytes, planeBytes);
            }
            spill(out);
        }
    }
}

bool PsdFileFormat::canPackRows(int64_t width, bool large)
{
    const uint64_t limit = large ? std::numeric_limits<uint32_t>::max() : std::numeric_limits<uint16_t>::max();
    return width >= 0 && PackBits::maxPackedLength(std::size_t(width)) <= limit;
}

QByteArray PsdFileFormat::shapeMaskPlane(const Bitmap& image)
{
    const auto pixels = qsizetype(image.width() * image.height());
    QByteArray plane(pixels, Qt::Uninitialized);
    qsizetype i = 0;
    for (int64_t y = 0; y < image.height(); ++y) {
        const uint8_t* rgba = image.row(y);
        for (int64_t x = 0; x < image.width(); ++x) plane[i++] = rgba[4 * x + 3] ? char(0xff) : char(0);
    }
    return plane;
}

int64_t PsdFileFormat::channelSizeFor(const Bitmap* image)
{
    if (!image) return 2;
    return int64_t(double(image->width()) * double(image->height()) + 2.0);
}
