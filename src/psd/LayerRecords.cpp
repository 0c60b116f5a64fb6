/*
 * Walks a layer tree depth first and appends one LayerRecord per written leaf and two per written
 * group to bytes_. It counts records in count_ and sums their channel data lengths in
 * channelDataLength_. A group's divider record is written before its children and its folder
 * record after them. Leaves take entries from packedLengths_ one after another in the order they
 * are visited, so that list must follow the same order.
 */
#include "psd/LayerRecords.h"

#include "model/Assert.h"
#include "psd/ArtboardInfo.h"
#include "psd/ByteWriter.h"
#include "psd/LayerInfoBlock.h"
#include "psd/LayerRecord.h"
#include "psd/PsdBlendMode.h"
#include "psd/TypeToolInfo.h"
#include "psd/VectorShapeInfo.h"

#include <algorithm>
#include <cmath>

namespace {

uint8_t opacityByte(float opacity)
{
    // The negated comparison also turns NaN into 0.
    if (!(opacity > 0.0f)) return 0;
    // Values above 1 clamp to 255. The cast truncates, so 0.5 gives 127 (from 127.5).
    return uint8_t(std::min(opacity, 1.0f) * 255.0f);
}

int64_t truncatedCoordinate(double v)
{
    // Truncates toward zero: 12.7 gives 12 and -3.4 gives -3.
    return int64_t(std::trunc(v));
}

// What every record of the layer holds: its name (cut to maxNameLength code
// units), blend mode and opacity, and its name in UTF-16 as its first block.
LayerRecord recordOf(const TSLayer& layer)
{
    LayerRecord record;
    // The name is cut here, so the UTF-16 block made from record.name holds the same shortened
    // name.
    record.name = layer.name().left(PsdFileFormat::maxNameLength);
    record.blendKey = PsdBlendMode::recordKey(layer);
    record.opacity = opacityByte(layer.opacity());
    record.blocks = LayerInfoBlock::unicodeName(record.name);
    return record;
}

// A record of the group: no rectangle and no pixels, four channels of a
// compression code alone.
LayerRecord groupRecordOf(const TSLayerGroup& group)
{
    LayerRecord record = recordOf(group);
    // Every one of the four channels has the length that channelSizeFor gives for no bitmap.
    const int64_t empty = PsdFileFormat::channelSizeFor(nullptr);
    record.channels = {{LayerRecord::transparency, empty},
                       {LayerRecord::red, empty},
                       {LayerRecord::green, empty},
                       {LayerRecord::blue, empty}};
    record.flags = LayerRecord::noPixelDataFlags;
    return record;
}

} // namespace

LayerRecords::LayerRecords(const TSLayerGroup& root, const std::vector<ChannelLengths>* packedLengths, Size document,
                           bool large)
    : packedLengths_(packedLengths), document_(document), channelLengthWidth_(large ? 8 : 4)
{
    addChildren(root);
}

void LayerRecords::addChildren(const TSLayerGroup& group)
{
    for (const LayerPtr& child : *group.children()) {
        TS_REQUIRE(child);
        // Children that PsdFileFormat does not write get no record, and leaves among them take no
        // entry from packedLengths_.
        if (!PsdFileFormat::isWritten(*child)) continue;
        if (child->isGroup()) addGroup(static_cast<const TSLayerGroup&>(*child));
        else addLeaf(*child);
    }
}

void LayerRecords::addGroup(const TSLayerGroup& group)
{
    LayerRecord divider = groupRecordOf(group); // the group's lower end
    divider.blocks.append(LayerInfoBlock::startGroup());
    add(divider);
    addChildren(group);
    LayerRecord folder = groupRecordOf(group);  // the group itself, above its children
    // An artboard block goes only on the folder record, ahead of its section divider block.
    if (const std::optional<Artboard>& artboard = group.artboard()) folder.blocks.append(ArtboardInfo(*artboard).data());
    folder.blocks.append(LayerInfoBlock::endGroup(PsdBlendMode::groupKey(group)));
    add(folder);
}

void LayerRecords::addLeaf(const TSLayer& leaf)
{
    const BitmapPtr bitmap = leaf.image();
    TS_REQUIRE(bitmap);
    const Rect rect = leaf.contentRect();
    const ChannelLengths lengths = channelLengthsOf(leaf);
    LayerRecord record = recordOf(leaf);
    // Right and bottom follow from the bitmap's size, so the rectangle always
    // matches the channel data, even for a fractional position.
    record.top = truncatedCoordinate(rect.y);
    record.left = truncatedCoordinate(rect.x);
    // For example, top 10.8 and left 3.2 with a 40 x 20 bitmap give top 10, left 3, bottom 30 and
    // right 43.
    record.bottom = record.top + bitmap->height();
    record.right = record.left + bitmap->width();
    // lengths holds transparency, red, green, blue and mask, in that order.
    record.channels = {{LayerRecord::transparency, lengths[0]},
                       {LayerRecord::red, lengths[1]},
                       {LayerRecord::green, lengths[2]},
                       {LayerRecord::blue, lengths[3]}};
    record.hasLayerMask = PsdFileFormat::hasShapeMask(leaf);
    // The fifth length is read only when a mask is written.
    if (record.hasLayerMask) record.channels.push_back({LayerRecord::userMask, lengths[4]});
    // Text takes precedence: a leaf with both editable text and a shape gets only the type tool
    // block. The shape block also needs a non-empty document size.
    if (leaf.editableText())
        record.blocks.append(TypeToolInfo(*leaf.editableText()).data());
    else if (leaf.editableShape() && !Rect{0, 0, document_.width, document_.height}.isEmpty())
        record.blocks.append(VectorShapeInfo(*leaf.editableShape(), document_).data());
    add(record);
}

void LayerRecords::add(const LayerRecord& record)
{
    ByteWriter w(bytes_);
    record.appendTo(w, channelLengthWidth_);
    // A running total over every record added so far.
    channelDataLength_ += record.channelDataLength();
    ++count_;
}

LayerRecords::ChannelLengths LayerRecords::channelLengthsOf(const TSLayer& leaf)
{
    if (packedLengths_) {
        // Each call takes the next packed entry; running past the end fails the requirement.
        TS_REQUIRE(nextPacked_ < packedLengths_->size());
        return (*packedLengths_)[nextPacked_++];
    }
    const int64_t raw = PsdFileFormat::channelSizeFor(leaf.image().get());
    // Without packed lengths, all four colour and transparency channels get the bitmap's raw size.
    // The mask gets the same size when hasShapeMask holds, and 0 otherwise.
    return {raw, raw, raw, raw, PsdFileFormat::hasShapeMask(leaf) ? raw : 0};
}
