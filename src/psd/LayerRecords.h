#pragma once

#include "model/Geometry.h"
#include "model/TSLayerGroup.h"
#include "psd/PsdFileFormat.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

struct LayerRecord;

// The layer records of a tree, bottom-most first, built in one walk that
// also counts them and adds up the channel data that follows them. A leaf
// with pixels is one record; a group with such a leaf below it is a section
// divider record, its descendants' records and a folder record; layers
// without pixels (and groups holding none) are left out. Every record's
// blocks start with its name in UTF-16; a folder's hold its artboard, if
// any, and its section divider, a leaf's its text or its shape.
class LayerRecords {
public:
    using ChannelLengths = PsdFileFormat::ChannelLengths;

    // The records of the root's descendants. The leaves' channels have the
    // lengths of `packedLengths`, in record order, as
    // PsdFileFormat::writeImageData returns them (packed or raw); without,
    // those of raw channels. Shapes are laid out in a document of size `document` (none
    // are written without one). Channel lengths take 8 bytes in a `large`
    // document.
    LayerRecords(const TSLayerGroup& root, const std::vector<ChannelLengths>* packedLengths, Size document, bool large);

    const QByteArray& bytes() const { return bytes_; }
    // How many records there are.
    int64_t count() const { return count_; }
    // Bytes of the channel data of every record.
    int64_t channelDataLength() const { return channelDataLength_; }

private:
    void addChildren(const TSLayerGroup& group);
    void addGroup(const TSLayerGroup& group);
    void addLeaf(const TSLayer& leaf);
    void add(const LayerRecord& record);
    // The next packed leaf's channel lengths, or those of raw channels.
    ChannelLengths channelLengthsOf(const TSLayer& leaf);

    const std::vector<ChannelLengths>* packedLengths_;
    std::size_t nextPacked_ = 0;
    Size document_;
    int channelLengthWidth_;
    QByteArray bytes_;
    int64_t count_ = 0;
    int64_t channelDataLength_ = 0;
};
