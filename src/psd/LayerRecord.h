#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

class ByteWriter;

// One layer record of the layer information, its fields in the order
// written: the rectangle, the channels, the blend mode, opacity and flags,
// then the extra data: the layer mask, the blending ranges (none), the name
// and the blocks that follow it.
struct LayerRecord {
    enum ChannelId : int16_t { userMask = -2, transparency = -1, red = 0, green = 1, blue = 2 };
    struct Channel {
        ChannelId id;
        // Bytes of the channel's data, its compression code included.
        int64_t length;
    };
    // Bit 3: bit 4 is meaningful; bit 4: no pixel data, as in a group's records.
    static constexpr uint8_t noPixelDataFlags = 0x18;

    int64_t top = 0;
    int64_t left = 0;
    int64_t bottom = 0;
    int64_t right = 0;
    std::vector<Channel> channels;
    // A blend mode key ("norm", "mul ", ...).
    QByteArrayView blendKey;
    uint8_t opacity = 255;
    uint8_t flags = 0;
    // A layer mask over the record's own rectangle, hidden outside it; its
    // data is the userMask channel.
    bool hasLayerMask = false;
    // Written in Mac OS Roman, as much of it as PsdFileFormat::maxNameLength
    // bytes hold.
    QString name;
    // Layer information blocks (LayerInfoBlock), one after the other.
    QByteArray blocks;

    // Bytes of the record's channel data: its channels' lengths added up.
    int64_t channelDataLength() const;
    // Appends the record. Channel lengths take `channelLengthWidth` bytes:
    // 8 in a large document, else 4.
    void appendTo(ByteWriter& w, int channelLengthWidth) const;
};
