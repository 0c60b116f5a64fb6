/*
 * Serialises numbers and strings into the referenced buffer, most significant byte first. The
 * wider number writers build on the narrower ones: appendDouble goes through appendLong, which
 * goes through appendUInt32Big. appendIDString falls back to appendPascalString for keys longer
 * than four characters.
 */
#include "psd/ByteWriter.h"

#include "model/Assert.h"
#include "psd/MacRoman.h"

#include <bit>

void ByteWriter::appendUInt16Big(int64_t value)
{
    // Truncation keeps the low bits: 70000 (0x11170) becomes 0x1170 and is written as 0x11 0x70.
    const auto v = uint16_t(value);
    const char bytes[2] = {char(v >> 8), char(v)};
    data_.append(bytes, 2);
}

void ByteWriter::appendUInt32Big(int64_t value)
{
    const auto v = uint32_t(value);
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    data_.append(bytes, 4);
}

void ByteWriter::appendLong(int64_t value)
{
    // The unsigned cast gives the two's complement pattern: -1 writes eight 0xFF bytes, high word
    // first.
    const auto v = uint64_t(value);
    appendUInt32Big(int64_t(v >> 32));
    appendUInt32Big(int64_t(v & 0xFFFFFFFFu));
}

void ByteWriter::appendDouble(double value)
{
    appendLong(int64_t(std::bit_cast<uint64_t>(value)));
}

void ByteWriter::appendUnicode16StringWithLength(const QString& string)
{
    // The count includes the terminating zero unit: "ab" writes 3, then 0x0061, 0x0062 and 0x0000.
    // Units are UTF-16 code units, so a character outside the BMP counts twice.
    appendUInt32Big(string.size() + 1);
    for (QChar unit : string) appendUInt16Big(unit.unicode());
    appendUInt16Big(0);
}

void ByteWriter::appendUTF8String(const QString& string)
{
    const QByteArray utf8 = string.toUtf8();
    appendUInt32Big(utf8.size());
    appendData(utf8);
}

void ByteWriter::appendPascalString(const QString& string)
{
    // An encoding failure becomes an empty array, hence a zero count and no bytes.
    const QByteArray roman = MacRoman::encode(string).value_or(QByteArray());
    appendUInt32Big(roman.size());
    appendData(roman);
}

void ByteWriter::appendIDString(const QString& key)
{
    if (key.size() > 4) {
        appendPascalString(key);
        return;
    }
    // Short keys are padded with blanks, so "Clr" would be written as "Clr ".
    const std::optional<QByteArray> roman = MacRoman::encode(key.leftJustified(4, u' '));
    // Keys are literals of the descriptor writers; one the encoding lacks is a
    // programming error, not something a page can cause.
    TS_REQUIRE(roman && roman->size() == 4);
    // A zero length in front marks a four-byte code, as opposed to a Pascal string with its own
    // length.
    appendUInt32Big(0);
    appendData(*roman);
}
