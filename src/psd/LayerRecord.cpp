#include "psd/LayerRecord.h"

#include "psd/ByteWriter.h"
#include "psd/FourCC.h"
#include "psd/LengthField.h"
#include "psd/MacRoman.h"
#include "psd/PsdFileFormat.h"

namespace {

// Length byte, Mac OS Roman bytes, zeros up to a multiple of 4 bytes. The
// length byte counts the name's bytes, never more than maxNameLength.
void appendNameField(ByteWriter& w, const QString& name)
{
    const QByteArray roman = MacRoman::encodeLossy(name).left(PsdFileFormat::maxNameLength);
    const qsizetype start = w.length();
    w.appendByte(uint8_t(roman.size()));
    w.appendData(roman);
    w.increaseLengthBy((4 - (w.length() - start) % 4) % 4);
}

} // namespace

int64_t LayerRecord::channelDataLength() const
{
    int64_t length = 0;
    for (const Channel& channel : channels) length += channel.length;
    return length;
}

void LayerRecord::appendTo(ByteWriter& w, int channelLengthWidth) const
{
    w.appendUInt32Big(top);
    w.appendUInt32Big(left);
    w.appendUInt32Big(bottom);
    w.appendUInt32Big(right);
    w.appendUInt16Big(int64_t(channels.size()));
    for (const Channel& channel : channels) {
        w.appendUInt16Big(channel.id);
        appendLength(w, channelLengthWidth, channel.length);
    }
    w.appendCString(FourCC::resourceSignature);
    w.appendCString(blendKey);
    w.appendByte(opacity);
    w.appendByte(0);                     // clipping: base
    w.appendByte(flags);
    w.appendByte(0);                     // filler
    appendWithLength(w, 4, [&](ByteWriter& extra) {          // extra data
        appendWithLength(extra, 4, [&](ByteWriter& mask) {   // layer mask data
            if (!hasLayerMask) return;
            mask.appendUInt32Big(top);   // the mask's rectangle: the record's own
            mask.appendUInt32Big(left);
            mask.appendUInt32Big(bottom);
            mask.appendUInt32Big(right);
            mask.appendByte(0);          // default colour: hidden outside the rectangle
            mask.appendByte(0);          // flags
            mask.increaseLengthBy(2);    // padding
        });
        appendWithLength(extra, 4, [](ByteWriter&) {}); // blending ranges: none
        appendNameField(extra, name);
        extra.appendData(blocks);
    });
}
