/*
 * Helpers for byte-level test assertions. hexBytes turns spaced hex text into raw bytes. sameBytes
 * compares two buffers and, on a mismatch, reports both lengths, the first differing offset, and a
 * 16-byte hex window of each side starting at the same offset. The At readers decode big-endian
 * numbers by building wider values from 16-bit reads, so they share one byte order.
 */
#include "ByteComparison.h"

#include <bit>
#include <cstdint>

QByteArray hexBytes(const char* text)
{
    QByteArray compact(text);
    // Only spaces and newlines are removed; fromHex then pairs the remaining digits.
    compact.replace(' ', "").replace('\n', "");
    return QByteArray::fromHex(compact);
}

namespace {

QByteArray hexAround(const QByteArray& bytes, qsizetype offset)
{
    // The window starts 8 bytes before the offset, clamped to 0, and mid stops at the buffer's
    // end. At offset 3 it shows bytes 0 to 15.
    const qsizetype start = std::max<qsizetype>(0, offset - 8);
    return bytes.mid(start, 16).toHex(' ');
}

} // namespace

::testing::AssertionResult sameBytes(const QByteArray& actual, const QByteArray& expected)
{
    if (actual == expected) return ::testing::AssertionSuccess();
    qsizetype at = 0;
    const qsizetype common = std::min(actual.size(), expected.size());
    while (at < common && actual[at] == expected[at]) ++at;
    // This uses the same start as hexAround, so both lines are labelled with the window's first
    // offset.
    const qsizetype from = std::max<qsizetype>(0, at - 8);
    return ::testing::AssertionFailure()
           << "lengths " << actual.size() << " (actual) and " << expected.size() << " (expected); first difference at offset "
           << at << " (0x" << QByteArray::number(qlonglong(at), 16).toStdString() << ")\n"
           << "  actual   @" << from << ": " << hexAround(actual, at).toStdString() << "\n"
           << "  expected @" << from << ": " << hexAround(expected, at).toStdString();
}

uint16_t u16At(const QByteArray& bytes, qsizetype offset)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData() + offset);
    // The first byte is the high one, so 12 34 reads as 0x1234.
    return uint16_t(p[0] << 8 | p[1]);
}

uint32_t u32At(const QByteArray& bytes, qsizetype offset)
{
    // The high half comes first. The offset must leave four readable bytes.
    return uint32_t(u16At(bytes, offset)) << 16 | u16At(bytes, offset + 2);
}

double doubleAt(const QByteArray& bytes, qsizetype offset)
{
    // The 64 bits are reinterpreted as an IEEE double, so 40 6F E0 00 00 00 00 00 reads back as
    // 255.0.
    return std::bit_cast<double>(uint64_t(u32At(bytes, offset)) << 32 | u32At(bytes, offset + 4));
}
