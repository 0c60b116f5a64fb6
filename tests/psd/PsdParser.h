#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// An independent reading of the documents the writer produces (layer records,
// channel data, merged image), so that tests can look at fields by name. Every
// length field is checked against what it covers; a mismatch is reported in
// `error` and parsing stops.
struct ParsedRecord {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    std::vector<std::pair<int16_t, uint64_t>> channels; // id, length
    QByteArray blendSignature, blendKey;
    uint8_t opacity = 0, clipping = 0, flags = 0;
    // The layer mask's record, when the layer has one.
    struct Mask {
        int32_t top = 0, left = 0, bottom = 0, right = 0;
        uint8_t defaultColor = 0, flags = 0;
    };
    std::optional<Mask> mask;
    QByteArray nameField;                               // length byte, bytes, padding
    QByteArray name;                                    // the bytes the length byte counts
    std::vector<std::pair<QByteArray, QByteArray>> blocks; // key, data
    std::vector<QByteArray> channelData;                // per channel: compression code and samples

    QByteArray block(const QByteArray& key) const;
    QString unicodeName() const;                        // from the "luni" block
};

struct ParsedPsd {
    QString error;
    uint16_t version = 0; // 2: the large document format
    uint16_t channels = 0, depth = 0, colorMode = 0;
    uint32_t width = 0, height = 0;
    uint64_t layerAndMaskLength = 0, layerInfoLength = 0;
    int layerInfoPadding = 0; // a zero byte after the channel data that evens the layer information
    int16_t layerCount = 0;
    std::vector<ParsedRecord> records;
    uint16_t mergedCompression = 0;
    QByteArray mergedImage; // four planes, red, green, blue, alpha; unpacked when packed
};

ParsedPsd parsePsd(const QByteArray& bytes);

// A PackBits decoder written apart from the writer's encoder: the bytes that
// `packed` stands for. Header -128 is skipped; a run past the end of `packed`
// sets `error`.
QByteArray unpackBits(const QByteArray& packed, QString* error);
// The samples of one layer channel (its compression code, then raw bytes or
// the table of packed row lengths and the packed rows) of `height` rows of
// `width` bytes; rows that unpack to another length set `error`. A `large`
// document's table holds 4-byte lengths.
QByteArray channelSamples(const QByteArray& channelData, int width, int height, QString* error, bool large = false);
