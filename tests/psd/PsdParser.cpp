/*
 * Reads a written PSD byte array back into its header fields, layer records, each record's channel
 * data and the merged image, checking every fixed field on the way so tests can compare documents
 * field by field. A Reader walks the bytes with a forward-only cursor and keeps only the first
 * error; after that, reads return zero or empty, so parsing runs to the end without going out of
 * bounds and the error lands in ParsedPsd::error. parsePsd reads all records before any channel
 * data, the order the file stores them in. channelSamples and unpackRows decode a channel's
 * compression code and its raw or PackBits rows, with the large flag widening lengths for version
 * 2.
 */
#include "PsdParser.h"

#include "ByteComparison.h"

namespace {

// Holds a reference to the bytes, so they must outlive the reader; at only ever moves forward.
struct Reader {
    const QByteArray& bytes;
    qsizetype at = 0;
    QString error;
    bool large = false; // a version 2 document: wider lengths

    // Fails at once if an earlier error is set, so only the first failure is recorded; the message
    // names what was being read and the offset where that read began.
    bool need(qsizetype n, const char* what)
    {
        if (!error.isEmpty()) return false;
        if (at + n > bytes.size()) {
            error = QStringLiteral("%1 runs past the end at offset %2").arg(QLatin1String(what)).arg(at);
            return false;
        }
        return true;
    }
    uint8_t u8() { return need(1, "byte") ? uint8_t(bytes[at++]) : 0; }
    uint16_t u16()
    {
        // The cursor is advanced first and the value read two bytes back.
        if (!need(2, "u16")) return 0;
        at += 2;
        return u16At(bytes, at - 2);
    }
    uint32_t u32()
    {
        if (!need(4, "u32")) return 0;
        at += 4;
        return u32At(bytes, at - 4);
    }
    // A length of the layer section or a layer channel: 8 bytes in a
    // large document.
    uint64_t length() { return large ? (uint64_t(u32()) << 32) | u32() : u32(); }
    // An entry of a table of packed row lengths: 4 bytes in a large document.
    uint32_t rowLength() { return large ? u32() : u16(); }
    // On failure this returns an empty array, so a following signature comparison also fails, but
    // the earlier error is the one kept.
    QByteArray take(qsizetype n, const char* what)
    {
        if (!need(n, what)) return {};
        at += n;
        return bytes.mid(at - n, n);
    }
    // Records the message only if no error is set yet, so later checks cannot hide the first
    // cause.
    void expect(bool condition, const QString& message)
    {
        if (error.isEmpty() && !condition) error = message;
    }
};

// Reads signature, key, 32-bit length and data until the extra data ends; data is taken exactly as
// long as its length says, so any padding a writer counts in that length stays in the block.
void parseBlocks(Reader& r, qsizetype end, ParsedRecord& record)
{
    while (r.error.isEmpty() && r.at < end) {
        r.expect(r.take(4, "block signature") == "8BIM", QStringLiteral("block without 8BIM at %1").arg(r.at));
        const QByteArray key = r.take(4, "block key");
        const uint32_t length = r.u32();
        record.blocks.emplace_back(key, r.take(length, "block data"));
    }
    r.expect(r.at == end, QStringLiteral("blocks overrun the extra data at %1").arg(r.at));
}

// Fields are read in file order; extraEnd is fixed right after the extra length so the blocks are
// bounded by it.
ParsedRecord parseRecord(Reader& r)
{
    ParsedRecord record;
    record.top = int32_t(r.u32());
    record.left = int32_t(r.u32());
    record.bottom = int32_t(r.u32());
    record.right = int32_t(r.u32());
    const uint16_t channelCount = r.u16();
    for (int i = 0; i < channelCount && r.error.isEmpty(); ++i) {
        const auto id = int16_t(r.u16());
        record.channels.emplace_back(id, r.length());
    }
    record.blendSignature = r.take(4, "blend signature");
    record.blendKey = r.take(4, "blend key");
    record.opacity = r.u8();
    record.clipping = r.u8();
    record.flags = r.u8();
    r.u8();
    const uint32_t extraLength = r.u32();
    const qsizetype extraEnd = r.at + extraLength;
    const uint32_t maskLength = r.u32();
    // Only no mask or the 20-byte form is accepted.
    r.expect(maskLength == 0 || maskLength == 20, QStringLiteral("layer mask data of %1 bytes").arg(maskLength));
    if (maskLength == 20) {
        ParsedRecord::Mask mask;
        mask.top = int32_t(r.u32());
        mask.left = int32_t(r.u32());
        mask.bottom = int32_t(r.u32());
        mask.right = int32_t(r.u32());
        mask.defaultColor = r.u8();
        mask.flags = r.u8();
        r.expect(r.u16() == 0, QStringLiteral("layer mask padding"));
        record.mask = mask;
    }
    r.expect(r.u32() == 0, QStringLiteral("blending ranges"));
    const qsizetype nameStart = r.at;
    const uint8_t nameLength = r.u8();
    record.name = r.take(nameLength, "name");
    // The field, length byte included, is padded to a multiple of 4: "Logo" gives (1 + 4 + 3) / 4
    // * 4 = 8, so three padding bytes; an empty name gives 4.
    const qsizetype fieldLength = ((1 + nameLength) + 3) / 4 * 4;
    r.take(fieldLength - 1 - nameLength, "name padding");
    // Keeps the length byte, name and padding exactly as written.
    record.nameField = r.bytes.mid(nameStart, fieldLength);
    parseBlocks(r, extraEnd, record);
    return record;
}

// `rows` rows of `width` bytes, packed, from r: the table of packed row
// lengths, then the rows.
QByteArray unpackRows(Reader& r, qsizetype rows, qsizetype width)
{
    std::vector<uint32_t> lengths;
    // The whole table of row lengths comes before the rows, so it is read first.
    for (qsizetype i = 0; i < rows && r.error.isEmpty(); ++i) lengths.push_back(r.rowLength());
    QByteArray samples;
    for (uint32_t length : lengths) {
        QString error;
        const QByteArray row = unpackBits(r.take(length, "packed row"), &error);
        r.expect(error.isEmpty(), error);
        // A row that unpacks to anything but width bytes is an error.
        r.expect(row.size() == width, QStringLiteral("a row unpacks to %1 bytes, not %2").arg(row.size()).arg(width));
        samples.append(row);
    }
    return samples;
}

} // namespace

// A header n >= 0 copies n + 1 literal bytes; a negative n repeats the next byte 1 - n times; -128
// is skipped. "FF FF" is header -1, giving two FF bytes. A run past the end sets the error and
// returns what was decoded so far.
QByteArray unpackBits(const QByteArray& packed, QString* error)
{
    QByteArray row;
    qsizetype at = 0;
    while (at < packed.size()) {
        const auto header = int8_t(packed[at++]);
        if (header == -128) continue;
        const qsizetype count = header >= 0 ? header + 1 : 1 - header;
        const qsizetype needed = header >= 0 ? count : 1;
        if (at + needed > packed.size()) {
            if (error) *error = QStringLiteral("run at %1 goes past the end").arg(at - 1);
            return row;
        }
        if (header >= 0) row.append(packed.mid(at, count));
        else row.append(count, packed[at]);
        at += needed;
    }
    return row;
}

QByteArray channelSamples(const QByteArray& channelData, int width, int height, QString* error, bool large)
{
    Reader r{channelData, 0, {}, large};
    const uint16_t compression = r.u16();
    QByteArray samples;
    // Code 0 is width * height raw bytes, code 1 packed rows; anything else is an error, and
    // trailing bytes are too.
    if (compression == 0) samples = r.take(qsizetype(width) * height, "raw channel");
    else if (compression == 1) samples = unpackRows(r, height, width);
    else r.expect(false, QStringLiteral("compression %1").arg(compression));
    r.expect(r.at == channelData.size(), QStringLiteral("%1 bytes after the channel").arg(channelData.size() - r.at));
    // The error string is always overwritten, emptied when decoding succeeded.
    if (error) *error = r.error;
    return samples;
}

// Returns the first block with the key; a missing block and an empty one both give an empty array.
QByteArray ParsedRecord::block(const QByteArray& key) const
{
    for (const auto& [k, data] : blocks)
        if (k == key) return data;
    return {};
}

// luni data is a 4-byte count of UTF-16 units, then the units; the loop stops at the count or when
// fewer than two bytes remain.
QString ParsedRecord::unicodeName() const
{
    const QByteArray data = block("luni");
    if (data.size() < 4) return {};
    const uint32_t count = u32At(data, 0);
    QString name;
    for (uint32_t i = 0; i < count && 4 + 2 * qsizetype(i) + 1 < data.size(); ++i) name.append(QChar(u16At(data, 4 + 2 * i)));
    return name;
}

ParsedPsd parsePsd(const QByteArray& bytes)
{
    ParsedPsd psd;
    Reader r{bytes, 0, {}};
    r.expect(r.take(4, "signature") == "8BPS", QStringLiteral("signature"));
    psd.version = r.u16();
    r.expect(psd.version == 1 || psd.version == 2, QStringLiteral("version %1").arg(psd.version));
    r.large = psd.version == 2;
    r.expect(r.take(6, "reserved") == QByteArray(6, '\0'), QStringLiteral("reserved"));
    psd.channels = r.u16();
    psd.height = r.u32();
    psd.width = r.u32();
    psd.depth = r.u16();
    psd.colorMode = r.u16();
    r.expect(r.u32() == 0, QStringLiteral("colour mode data"));
    r.expect(r.u32() == 0, QStringLiteral("image resources"));
    psd.layerAndMaskLength = r.length();
    const qsizetype layerAndMaskEnd = r.at + qsizetype(psd.layerAndMaskLength);
    psd.layerInfoLength = r.length();
    const qsizetype layerInfoEnd = r.at + qsizetype(psd.layerInfoLength);
    psd.layerCount = int16_t(r.u16());
    // A negative layer count is read by its magnitude, so -4 yields four records.
    const int count = std::abs(psd.layerCount);
    for (int i = 0; i < count && r.error.isEmpty(); ++i) psd.records.push_back(parseRecord(r));
    for (ParsedRecord& record : psd.records) {
        for (const auto& [id, length] : record.channels) record.channelData.push_back(r.take(qsizetype(length), "channel data"));
    }
    // One zero padding byte is accepted only when exactly one byte is left and the declared length
    // is even, as in the packed 2 x 1 document whose 27 channel bytes are padded.
    if (layerInfoEnd - r.at == 1 && psd.layerInfoLength % 2 == 0) {
        r.expect(r.u8() == 0, QStringLiteral("layer information padding"));
        psd.layerInfoPadding = 1;
    }
    r.expect(r.at == layerInfoEnd, QStringLiteral("layer information ends at %1, not %2").arg(r.at).arg(layerInfoEnd));
    r.expect(r.u32() == 0, QStringLiteral("global layer mask"));
    r.expect(r.at == layerAndMaskEnd, QStringLiteral("layer and mask information ends at %1").arg(r.at));
    psd.mergedCompression = r.u16();
    if (psd.mergedCompression == 1) {
        // Packed, one table of height * channels row lengths precedes all rows: four lengths for a
        // 2 x 1 document with four channels.
        psd.mergedImage = unpackRows(r, qsizetype(psd.height) * psd.channels, psd.width);
    } else {
        r.expect(psd.mergedCompression == 0, QStringLiteral("merged image compression %1").arg(psd.mergedCompression));
        // Raw, the channel planes follow one another, width * height bytes each.
        psd.mergedImage = r.take(qsizetype(psd.width) * psd.height * psd.channels, "merged image");
    }
    r.expect(r.at == bytes.size(), QStringLiteral("%1 bytes after the merged image").arg(bytes.size() - r.at));
    psd.error = r.error;
    return psd;
}
