/*
 * Parameterised tests pin the exact bytes that each ByteWriter append adds after existing content.
 * They also check MacRoman's lossy encoder character by character and confirm that its table gives
 * each of the 256 bytes to exactly one code point. Each case pairs a lambda that drives the writer
 * or encoder with its expected hex, and a name-based generator labels the test instances.
 */
#include "ByteComparison.h"
#include "psd/ByteWriter.h"
#include "psd/MacRoman.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A named append call and the hex bytes it must add.
struct AppendCase {
    const char* name;
    std::function<void(ByteWriter&)> append;
    const char* expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.name; }


class ByteWriterAppends : public ::testing::TestWithParam<AppendCase> {};

TEST_P(ByteWriterAppends, WritesBigEndianBytes)
{
    QByteArray out("x"); // appends keep what was there
    ByteWriter w(out);
    GetParam().append(w);
    // The expected bytes are the untouched "x" followed by the case's bytes.
    EXPECT_TRUE(sameBytes(out, QByteArray("x") + hexBytes(GetParam().expected)));
}

// These cases fix the following encoding rules. UInt16 keeps the low 16 bits, so 65536 gives 00 00
// and -3 gives FF FD. Unicode16 lengths count UTF-16 units plus the terminating zero: "Hi" gives
// 3, and one surrogate pair also gives 3. UTF8 lengths count bytes. Pascal strings become MacRoman
// bytes, and become empty if any character is missing from the table. ID strings of exactly four
// characters get a zero length, shorter ones are space-padded to four, and longer ones carry their
// length.
const AppendCase appendCases[] = {
    {"UInt16", [](ByteWriter& w) { w.appendUInt16Big(0x1234); }, "12 34"},
    {"UInt16KeepsLow16Bits", [](ByteWriter& w) { w.appendUInt16Big(65536); }, "00 00"},
    {"UInt16Negative", [](ByteWriter& w) { w.appendUInt16Big(-3); }, "FF FD"},
    {"UInt32MinusOne", [](ByteWriter& w) { w.appendUInt32Big(-1); }, "FF FF FF FF"},
    {"UInt32", [](ByteWriter& w) { w.appendUInt32Big(0x01020304); }, "01 02 03 04"},
    {"Double255", [](ByteWriter& w) { w.appendDouble(255.0); }, "40 6F E0 00 00 00 00 00"},
    {"Long", [](ByteWriter& w) { w.appendLong(0x0102030405060708); }, "01 02 03 04 05 06 07 08"},
    {"CStringWithoutNul", [](ByteWriter& w) { w.appendCString("8BIMnorm"); }, "38 42 49 4D 6E 6F 72 6D"},
    {"ZeroBytes", [](ByteWriter& w) { w.increaseLengthBy(3); }, "00 00 00"},
    {"Unicode16Empty", [](ByteWriter& w) { w.appendUnicode16StringWithLength(QString()); }, "00 00 00 01 00 00"},
    {"Unicode16Text", [](ByteWriter& w) { w.appendUnicode16StringWithLength(QStringLiteral("Hi")); },
     "00 00 00 03 00 48 00 69 00 00"},
    {"Unicode16SurrogatePair", [](ByteWriter& w) { w.appendUnicode16StringWithLength(QStringLiteral("\U0001F600")); },
     "00 00 00 03 D8 3D DE 00 00 00"},
    {"UTF8", [](ByteWriter& w) { w.appendUTF8String(QStringLiteral("é")); }, "00 00 00 02 C3 A9"},
    {"PascalMacRoman", [](ByteWriter& w) { w.appendPascalString(QStringLiteral("Café")); }, "00 00 00 04 43 61 66 8E"},
    {"PascalUnrepresentable", [](ByteWriter& w) { w.appendPascalString(QStringLiteral("a\u4E2D")); }, "00 00 00 00"},
    {"IDStringFour", [](ByteWriter& w) { w.appendIDString(QStringLiteral("null")); }, "00 00 00 00 6E 75 6C 6C"},
    {"IDStringPadded", [](ByteWriter& w) { w.appendIDString(QStringLiteral("Txt")); }, "00 00 00 00 54 78 74 20"},
    {"IDStringEmpty", [](ByteWriter& w) { w.appendIDString(QString()); }, "00 00 00 00 20 20 20 20"},
    {"IDStringFive", [](ByteWriter& w) { w.appendIDString(QStringLiteral("warpS")); }, "00 00 00 05 77 61 72 70 53"},
    {"IDStringLong", [](ByteWriter& w) { w.appendIDString(QStringLiteral("textGridding")); },
     "00 00 00 0C 74 65 78 74 47 72 69 64 64 69 6E 67"},
};

// Each case's name becomes the suffix of its test instance.
INSTANTIATE_TEST_SUITE_P(Cases, ByteWriterAppends, ::testing::ValuesIn(appendCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Text for encodeLossy and the hex it must produce.
struct RomanCase {
    const char* name;
    QString text;
    const char* lossy;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RomanCase& c, std::ostream* os) { *os << c.name; }


class MacRomanLossy : public ::testing::TestWithParam<RomanCase> {};

// One byte per character, so a name never has more bytes than code points.
TEST_P(MacRomanLossy, ConvertsCharacterByCharacter)
{
    // The expected byte counts never exceed the text's code points, e.g. one emoji gives a single
    // 3F.
    EXPECT_TRUE(sameBytes(MacRoman::encodeLossy(GetParam().text), hexBytes(GetParam().lossy)));
}

// These cases fix the fallback order. A character in the table maps directly. An accented letter
// that is not in the table falls back to its base letter (ő to o). A combining sequence is first
// composed (e plus acute accent becomes é). Anything else, including a lone surrogate or a code
// point beyond the BMP, becomes one 3F.
const RomanCase romanCases[] = {
    {"Ascii", QStringLiteral("Logo 1"), "4C 6F 67 6F 20 31"},
    {"InTable", QStringLiteral("Grüße€"), "47 72 9F A7 65 DB"},
    {"AccentDropped", QStringLiteral("\u0151\u0163"), "6F 74"},               // ő ţ
    {"CombiningComposed", QStringLiteral("e\u0301"), "8E"},                   // e + acute = é
    {"CheckMarkUnknown", QStringLiteral("Caf\u00E9 \u2713"), "43 61 66 8E 20 3F"},
    {"EmojiOneByte", QStringLiteral("a\U0001F600b"), "61 3F 62"},
    {"Cjk", QStringLiteral("\u5C0F"), "3F"},
    {"LoneSurrogate", QString(QChar(0xD83D)), "3F"},
    {"AppleLogoAndLigature", QStringLiteral("\uF8FF\uFB01"), "F0 DE"},
};

INSTANTIATE_TEST_SUITE_P(Cases, MacRomanLossy, ::testing::ValuesIn(romanCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The table is a bijection: every byte is the image of exactly one code point
// of the Basic Multilingual Plane, and nothing beyond it has a byte.
TEST(MacRoman, EveryByteHasExactlyOneCharacter)
{
    // This counts, for each byte value, how many code points map to it.
    int hits[256] = {};
    // The loop covers only the BMP, and one code point beyond it is checked separately below.
    for (char32_t cp = 0; cp < 0x10000; ++cp) {
        if (const std::optional<char> b = MacRoman::byteFor(cp)) ++hits[uint8_t(*b)];
    }
    // A count of 0 would mean an unreachable byte, and a count of 2 would mean an ambiguous one.
    for (int byte = 0; byte < 256; ++byte) EXPECT_EQ(hits[byte], 1) << "byte " << byte;
    EXPECT_FALSE(MacRoman::byteFor(0x1F600));
    // Unlike encodeLossy, encode gives an empty optional when a character cannot be represented.
    EXPECT_FALSE(MacRoman::encode(QStringLiteral("\u4E2D")));
    // These two characters map to the table's first and last bytes.
    EXPECT_EQ(MacRoman::encode(QStringLiteral("\u00C4\u02C7")), hexBytes("80 FF"));
}

} // namespace
