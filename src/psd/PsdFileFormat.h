#pragma once

#include "model/Bitmap.h"
#include "model/Result.h"
#include "model/TSImage.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

// How a document's bytes are laid out; not what the document holds.
struct PsdWriteOptions {
    // Channel data of every layer and of the merged image run-length coded
    // (PackBits, row by row, compression 1) instead of raw (compression 0).
    // Smaller files for pages with plain areas; slower to write. Without it
    // the layers that pack to a small part of their size (PackedSize) are
    // run-length coded all the same.
    bool compress = false;
    // The large document format (version 2) whatever the document's size.
    // A document wider or taller than PsdFileFormat::maxDimension is written
    // in it anyway: readers of version 1 refuse such a document.
    bool large = false;
};

// Writes a layer tree as a layered Photoshop document (version 1, or the
// large document format, version 2, for documents beyond 30,000 px): RGB, 8
// bits per channel, raw or run-length coded channels, one raster layer with
// transparency per leaf, a section divider and a folder record per group, and
// the document merged on white. Stateless; every operation is static.
//
// The tree is only read: layers without pixels (and groups holding none) are
// left out, names are cut to maxNameLength code units in the file, each
// group gets its section divider and folder blocks (and an artboard its
// artboard block), a layer with editable text its text record, a layer with
// an editable shape its fill, vector mask and stroke (LayerRecords), and an
// empty document one blank leaf.
class PsdFileFormat {
public:
    static constexpr int64_t maxLayerCount = 32767;
    static constexpr qsizetype maxNameLength = 200;
    static constexpr int channelCount = 4;
    static constexpr int rawCompression = 0;
    static constexpr int packBitsCompression = 1;
    // Pixels each way a version 1 document holds, and a large one.
    static constexpr int64_t maxDimension = 30000;
    static constexpr int64_t maxLargeDimension = 300000;

    // Bytes of each channel of one leaf's record, the compression code
    // included, in record order: alpha, red, green, blue, then its layer
    // mask (0 for a leaf without one).
    using ChannelLengths = std::array<int64_t, channelCount + 1>;

    // Whether the leaf's record carries a layer mask: a leaf with an editable
    // shape does. Some readers (Krita) draw a fill layer from its fill
    // setting but ignore its vector mask, so the fill would cover the whole
    // document; they confine it by this mask. It is opaque exactly where the
    // layer's pixels are, so readers that apply both masks still get the
    // vector mask's smooth edges.
    static bool hasShapeMask(const TSLayer& layer);

    // Whether the document is written in the large format: asked for, or
    // wider or taller than a version 1 document may be.
    static bool isLarge(const TSImage& root, PsdWriteOptions options);

    // Appends the whole document to out. A document that the format cannot
    // hold (too many layers, more than maxLargeDimension pixels either way)
    // gives an error (DocumentTooLarge) and leaves out unchanged. Layers of
    // more than 4 GiB take the large format too.
    [[nodiscard]] static Status write(const TSImage& root, QByteArray& out, PsdWriteOptions options = {});
    // Takes the bytes written so far out of the buffer (to a file), so that
    // the document never sits in memory whole; the first failure ends the
    // writing and is returned by write.
    using Drain = std::function<Status(QByteArray& bytes)>;
    // Writes the document through `drain`, a few megabytes at a time.
    [[nodiscard]] static Status write(const TSImage& root, const Drain& drain, PsdWriteOptions options = {});

    // Whether the layer is written: a leaf with pixels, or a group with one below.
    static bool isWritten(const TSLayer& layer);
    // Appends the channel data of the group's descendants, in record order,
    // and returns the channel lengths of each leaf, in the same order: every
    // leaf packed when the options compress, else those that pack well.
    // Between layers, `spill` (when given) may take what out holds.
    static std::vector<ChannelLengths> writeImageData(const TSLayerGroup& group, QByteArray& out,
                                                      PsdWriteOptions options = {},
                                                      const std::function<void(QByteArray&)>& spill = {});
    // Appends the bitmap as four planes, each preceded by prefixZeros zero
    // bytes: alpha, red, green, blue when swizzled, else red, green, blue,
    // alpha. Colour is un-premultiplied on the way.
    static void appendImage(const Bitmap* image, QByteArray& out, int prefixZeros, bool swizzleChannels);
    // Appends the bitmap as a leaf's four channels, alpha, red, green, blue,
    // and its shape mask when `withMask`, each its compression code, its
    // table of packed row lengths and its packed rows. A bitmap too wide for
    // the table's 16-bit lengths gets raw channels instead; a `large`
    // document's table holds 32-bit lengths. Returns the channels' lengths.
    static ChannelLengths appendPackedChannels(const Bitmap& image, QByteArray& out, bool large = false,
                                               bool withMask = false);
    // Appends the merged image: one compression code, then red, green, blue
    // and alpha planes, raw or (when the options ask and the width allows)
    // as one table of every plane's packed row lengths and the packed rows.
    static void appendMergedImage(const Bitmap& image, QByteArray& out, PsdWriteOptions options);
    // The same for the document's composite on white. With `spill`, the
    // composite is made a band of rows at a time and never whole: packed,
    // each band once; raw, each band again for every colour plane (the
    // composite is opaque, so the alpha plane needs none).
    static void appendMergedImage(const TSImage& root, QByteArray& out, PsdWriteOptions options,
                                  const std::function<void(QByteArray&)>& spill);
    // Whether rows of this width always pack to lengths the table holds:
    // 16-bit counts, 32-bit in a large document.
    static bool canPackRows(int64_t width, bool large = false);
    // Bytes of one raw channel in a record: width * height + 2; 2 without a bitmap.
    static int64_t channelSizeFor(const Bitmap* image);
    // The layer mask of a shape: 255 where the bitmap paints, 0 elsewhere.
    static QByteArray shapeMaskPlane(const Bitmap& image);

private:
    // The leaves' channel lengths in record order, and the channel data of
    // those packed: every leaf when the options compress, else those that
    // pack well (PackedSize::packsWell).
    struct PackedLeaves {
        std::vector<ChannelLengths> lengths;
        std::unordered_map<const TSLayer*, QByteArray> bytes;
    };
    static PackedLeaves packLeaves(const TSLayerGroup& root, PsdWriteOptions options);
    // Appends the channel data of the group's descendants, in record order:
    // the packed leaves' from `packed`, the others raw.
    static void writeChannelData(const TSLayerGroup& group, const PackedLeaves& packed, QByteArray& out,
                                 const std::function<void(QByteArray&)>& spill);
    // Appends the document to out; with a drain, hands out to it whenever it
    // holds a few megabytes, and at the end.
    static Status writeTo(const TSImage& root, QByteArray& out, const Drain& drain, PsdWriteOptions options);
};
