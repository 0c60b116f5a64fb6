#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

// Appends to a growable byte buffer. Every multi-byte number is written big
// endian, most significant byte first; nothing is ever written little endian.
// The writer does not own the buffer.
class ByteWriter {
public:
    explicit ByteWriter(QByteArray& data) : data_(data) {}

    QByteArray& data() { return data_; }
    qsizetype length() const { return data_.size(); }

    // The bytes themselves: signatures and keys such as "8BPS" or "8BIMnorm".
    void appendCString(QByteArrayView bytes) { data_.append(bytes); }
    void appendData(QByteArrayView bytes) { data_.append(bytes); }
    void appendByte(uint8_t value) { data_.append(char(value)); }
    // Appends `count` zero bytes (reserved, zero or skipped fields).
    void increaseLengthBy(qsizetype count) { data_.append(count, '\0'); }

    // The low 16 / 32 bits; negative numbers as their two's complement.
    void appendUInt16Big(int64_t value);
    void appendUInt32Big(int64_t value);
    void appendLong(int64_t value);
    // IEEE 754 binary64 bit pattern.
    void appendDouble(double value);

    // u32 count of UTF-16 code units plus one, the code units, a zero unit.
    void appendUnicode16StringWithLength(const QString& string);
    // u32 count of UTF-8 bytes, the bytes; no terminator.
    void appendUTF8String(const QString& string);
    // u32 count of Mac OS Roman bytes, the bytes; a string the encoding cannot
    // represent gives the count 0 and no bytes.
    void appendPascalString(const QString& string);
    // A descriptor key or class ID: up to four characters as a zero u32 and
    // the key padded with blanks to four bytes, longer keys as a Pascal string.
    void appendIDString(const QString& key);

private:
    QByteArray& data_;
};
