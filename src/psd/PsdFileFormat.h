#pragma once

#include "model/Bitmap.h"
#include "model/Result.h"
#include "model/TSImage.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// Writes a layer tree as a layered Photoshop document: RGB, 8 bits per
// channel, raw channels, one raster layer with transparency per leaf, a
// section divider and a folder record per group, and the document merged on
// white. Stateless; every operation is static.
//
// The tree is only read: layers without pixels (and groups holding none) are
// left out, names are cut to maxNameLength code units in the file, each
// group gets its section divider and folder blocks, a layer with editable
// text its text record, and an empty document one blank leaf.
class PsdFileFormat {
public:
    static constexpr int64_t maxLayerCount = 32767;
    static constexpr qsizetype maxNameLength = 200;

    // Appends the whole document to out. A document that the format cannot
    // hold (too many layers, a layer section over 4 GiB) gives an error
    // (DocumentTooLarge) and leaves out unchanged.
    [[nodiscard]] static Status write(const TSImage& root, QByteArray& out);

    // Appends the records of the group's descendants, bottom-most first, and
    // adds the size of their channel data to imageSize. Returns the number of
    // records written.
    static int64_t writeLayerGroupInfo(const TSLayerGroup& group, QByteArray& out, int64_t& imageSize);
    // Appends one layer record; a group's record carries `sectionBlock`
    // (its divider or its folder block).
    static void writeLayerInfo(const TSLayer& layer, QByteArray& out, const QByteArray& sectionBlock = {});
    // Whether the layer is written: a leaf with pixels, or a group with one below.
    static bool isWritten(const TSLayer& layer);
    // Appends the channel data of the group's descendants, in record order.
    static void writeImageData(const TSLayerGroup& group, QByteArray& out);
    // Appends the bitmap as four planes, each preceded by prefixZeros zero
    // bytes: alpha, red, green, blue when swizzled, else red, green, blue,
    // alpha. Colour is un-premultiplied on the way.
    static void appendImage(const Bitmap* image, QByteArray& out, int prefixZeros, bool swizzleChannels);
    // Bytes of one channel in a record: width * height + 2; 2 without a bitmap.
    static int64_t channelSizeFor(const Bitmap* image);
};
