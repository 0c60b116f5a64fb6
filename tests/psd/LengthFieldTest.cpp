/*
 * Tests for appendWithLength. It writes a big-endian length field of the given width before
 * whatever the body lambda appends, then zero-pads the body up to a multiple of multipleOf. The
 * padding is included in the length. A nested field is counted whole within its outer field, and
 * appendLength rejects unsupported widths by throwing.
 */
#include "ByteComparison.h"
#include "model/Assert.h"
#include "psd/LengthField.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// width is the size of the length field in bytes. multipleOf is the body's padding granularity.
struct LengthCase {
    const char* name;
    int width;
    int multipleOf;
    std::function<void(ByteWriter&)> body;
    const char* expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class LengthFields : public ::testing::TestWithParam<LengthCase> {};

TEST_P(LengthFields, LengthIsWhatTheBodyWrote)
{
    QByteArray out("x"); // appends keep what was there
    ByteWriter w(out);
    appendWithLength(w, GetParam().width, GetParam().body, GetParam().multipleOf);
    EXPECT_TRUE(sameBytes(out, QByteArray("x") + hexBytes(GetParam().expected)));
}

// Padding rounds the body up, with the pad counted in the length. One byte becomes 2 with
// multipleOf 2, and 4 with multipleOf 4. An empty body stays at length 0.
const LengthCase lengthCases[] = {
    {"EmptyBody", 4, 1, [](ByteWriter&) {}, "00 00 00 00"},
    {"TwoBytes", 2, 1, [](ByteWriter& w) { w.appendUInt16Big(0xABCD); }, "00 02 AB CD"},
    {"FourBytes", 4, 1, [](ByteWriter& w) { w.appendCString("8BIM"); }, "00 00 00 04 38 42 49 4D"},
    {"EightBytes", 8, 1, [](ByteWriter& w) { w.appendByte(7); }, "00 00 00 00 00 00 00 01 07"},
    {"OddPaddedToEven", 4, 2, [](ByteWriter& w) { w.appendByte(7); }, "00 00 00 02 07 00"},
    {"EvenStaysEven", 4, 2, [](ByteWriter& w) { w.appendUInt16Big(1); }, "00 00 00 02 00 01"},
    {"EmptyStaysEmpty", 4, 2, [](ByteWriter&) {}, "00 00 00 00"},
    {"PaddedToFour", 2, 4, [](ByteWriter& w) { w.appendByte(1); }, "00 04 01 00 00 00"},
    {"Nested", 4, 1,
     [](ByteWriter& w) {
         w.appendByte(1);
         // The outer length is 7: one byte, plus the inner 2-byte field, plus its 4-byte body.
         appendWithLength(w, 2, [](ByteWriter& inner) { inner.appendUInt32Big(2); });
     },
     "00 00 00 07 01 00 04 00 00 00 02"},
};

INSTANTIATE_TEST_SUITE_P(Cases, LengthFields, ::testing::ValuesIn(lengthCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LengthFields, WidthsOtherThanTwoFourOrEightAreRefused)
{
    QByteArray out;
    ByteWriter w(out);
    // Width 3 is rejected before anything is written.
    EXPECT_THROW(appendLength(w, 3, 0), InternalInconsistency);
}

} // namespace
