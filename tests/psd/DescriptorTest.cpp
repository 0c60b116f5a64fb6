/*
 * Tests pin the bytes Descriptor::appendTo writes. The header holds the class name, class ID and
 * item count, and each item follows as key, four-letter type code and value. Parameterised cases
 * add one item and compare against header(1) plus that item's hex. Separate tests check that items
 * keep the order they were added in and that the two class ID forms differ only in their length
 * field.
 */
#include "ByteComparison.h"
#include "psd/ByteWriter.h"
#include "psd/Descriptor.h"
#include "psd/FourCC.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Class name (empty), class ID "null" and the item count, before the items.
QByteArray header(int items)
{
    // The first six bytes are a Unicode16 empty name: length 1, holding only the terminator.
    // "null" follows as a four-character ID with zero length. Only the last count byte varies, so
    // items must stay below 128.
    return hexBytes("00 00 00 01 00 00  00 00 00 00 6E 75 6C 6C  00 00 00") + char(items);
}

// A named call that adds one item, and the item's expected bytes.
struct ItemCase {
    const char* name;
    std::function<void(Descriptor&)> add;
    const char* expected; // the item: key, type code, value
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.name; }

class DescriptorItems : public ::testing::TestWithParam<ItemCase> {};

TEST_P(DescriptorItems, ItemIsKeyTypeAndValue)
{
    Descriptor descriptor(QStringLiteral("null"));
    GetParam().add(descriptor);
    QByteArray out;
    ByteWriter w(out);
    descriptor.appendTo(w);
    // The single item must follow a header with count 1.
    EXPECT_TRUE(sameBytes(out, header(1) + hexBytes(GetParam().expected)));
}

// Keys follow the ID-string rule: "Nm  " has zero length, while "TextIndex" carries 9. Enum writes
// its type and its value as ID strings, and "Lnr" is space-padded. UnitFloat puts the unit code
// before the double, and 100.0 becomes 40 59 00 00 00 00 00 00. Bools take one byte, and longs
// take four bytes of two's complement (-2 becomes FF FF FF FE). Objects nest a whole descriptor.
// List elements have a type code but no key. Raw data is a 4-byte length followed by the bytes.
const ItemCase itemCases[] = {
    {"Text", [](Descriptor& d) { d.addText(QStringLiteral("Nm  "), QStringLiteral("Hi")); },
     "00 00 00 00 4E 6D 20 20  54 45 58 54  00 00 00 03 00 48 00 69 00 00"},
    {"Enum", [](Descriptor& d) { d.addEnum(QStringLiteral("Type"), QStringLiteral("GrdT"), QStringLiteral("Lnr")); },
     "00 00 00 00 54 79 70 65  65 6E 75 6D  00 00 00 00 47 72 64 54  00 00 00 00 4C 6E 72 20"},
    {"Double", [](Descriptor& d) { d.addDouble(QStringLiteral("Rd  "), 255.0); },
     "00 00 00 00 52 64 20 20  64 6F 75 62  40 6F E0 00 00 00 00 00"},
    {"UnitFloat", [](Descriptor& d) { d.addUnitFloat(QStringLiteral("Opct"), FourCC::unitPercent, 100.0); },
     "00 00 00 00 4F 70 63 74  55 6E 74 46  23 50 72 63  40 59 00 00 00 00 00 00"},
    {"BoolTrue", [](Descriptor& d) { d.addBool(QStringLiteral("Algn"), true); },
     "00 00 00 00 41 6C 67 6E  62 6F 6F 6C  01"},
    {"BoolFalse", [](Descriptor& d) { d.addBool(QStringLiteral("Rvrs"), false); },
     "00 00 00 00 52 76 72 73  62 6F 6F 6C  00"},
    {"LongNegative", [](Descriptor& d) { d.addLong(QStringLiteral("Lctn"), -2); },
     "00 00 00 00 4C 63 74 6E  6C 6F 6E 67  FF FF FF FE"},
    {"LongKey", [](Descriptor& d) { d.addLong(QStringLiteral("TextIndex"), 1); },
     "00 00 00 09 54 65 78 74 49 6E 64 65 78  6C 6F 6E 67  00 00 00 01"},
    {"Object", [](Descriptor& d) { d.addObject(QStringLiteral("Ofst"), Descriptor(QStringLiteral("Pnt "))); },
     "00 00 00 00 4F 66 73 74  4F 62 6A 63  00 00 00 01 00 00  00 00 00 00 50 6E 74 20  00 00 00 00"},
    {"EmptyList", [](Descriptor& d) { d.addList(QStringLiteral("Trns"), {}); },
     "00 00 00 00 54 72 6E 73  56 6C 4C 73  00 00 00 00"},
    {"ListOfObjects",
     [](Descriptor& d) {
         // Because addBool returns the descriptor, it can be chained inline. The first element
         // holds one item and the second holds none, so their counts differ.
         d.addList(QStringLiteral("Clrs"), {Descriptor(QStringLiteral("Clrt")).addBool(QStringLiteral("Algn"), true),
                                            Descriptor(QStringLiteral("Clrt"))});
     },
     "00 00 00 00 43 6C 72 73  56 6C 4C 73  00 00 00 02"
     "  4F 62 6A 63  00 00 00 01 00 00  00 00 00 00 43 6C 72 74  00 00 00 01"
     "    00 00 00 00 41 6C 67 6E  62 6F 6F 6C  01"
     "  4F 62 6A 63  00 00 00 01 00 00  00 00 00 00 43 6C 72 74  00 00 00 00"},
    {"RawData", [](Descriptor& d) { d.addRawData(QStringLiteral("EngineData"), "<<>>"); },
     "00 00 00 0A 45 6E 67 69 6E 65 44 61 74 61  74 64 74 61  00 00 00 04 3C 3C 3E 3E"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DescriptorItems, ::testing::ValuesIn(itemCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Descriptor, CountsTheItemsInTheOrderAdded)
{
    QByteArray out;
    ByteWriter w(out);
    // The one-letter keys are space-padded to four, and the items appear in the order they were
    // chained.
    Descriptor(QStringLiteral("null")).addBool(QStringLiteral("b"), true).addLong(QStringLiteral("l"), 3).appendTo(w);
    EXPECT_TRUE(sameBytes(out, header(2) + hexBytes("00 00 00 00 62 20 20 20  62 6F 6F 6C  01"
                                                    "00 00 00 00 6C 20 20 20  6C 6F 6E 67  00 00 00 03")));
}

// Class IDs follow the keys' rule, unless written as a name.
TEST(Descriptor, ClassIdAsCodeOrAsName)
{
    QByteArray code, name;
    ByteWriter codeWriter(code), nameWriter(name);
    // The code form writes zero length plus four bytes, the same as a four-character key.
    Descriptor(QStringLiteral("warp")).appendTo(codeWriter);
    // The Name form writes the length 4 explicitly, even for a four-character ID.
    Descriptor(QStringLiteral("warp"), Descriptor::ClassIdForm::Name).appendTo(nameWriter);
    EXPECT_TRUE(sameBytes(code, hexBytes("00 00 00 01 00 00  00 00 00 00 77 61 72 70  00 00 00 00")));
    EXPECT_TRUE(sameBytes(name, hexBytes("00 00 00 01 00 00  00 00 00 04 77 61 72 70  00 00 00 00")));
}

} // namespace
