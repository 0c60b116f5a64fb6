// PackBits rows: the exact packed bytes at the edges of runs, and random rows
// that the tests' own decoder (unpackBits) turns back into the row.
#include "ByteComparison.h"
#include "PsdParser.h"
#include "psd/PackBits.h"

#include <gtest/gtest.h>

#include <random>

namespace {

QByteArray repeated(int count, char byte)
{
    return QByteArray(count, byte);
}

// 0, 1, 2, ...: no two neighbours equal.
QByteArray counting(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i) bytes.append(char(i));
    return bytes;
}

QByteArray packed(const QByteArray& row)
{
    QByteArray out(qsizetype(PackBits::maxPackedLength(std::size_t(row.size()))), '\xAA');
    const std::size_t length = PackBits::pack(reinterpret_cast<const uint8_t*>(row.constData()), std::size_t(row.size()),
                                              reinterpret_cast<uint8_t*>(out.data()));
    EXPECT_LE(qsizetype(length), out.size());
    return out.left(qsizetype(length));
}

struct PackCase {
    const char* name;
    QByteArray row;
    QByteArray packed;
};

void PrintTo(const PackCase& c, std::ostream* os) { *os << c.name; }

class PackBitsRows : public ::testing::TestWithParam<PackCase> {};

TEST_P(PackBitsRows, PackToExactBytesAndUnpackToTheRow)
{
    const PackCase& c = GetParam();
    const QByteArray bytes = packed(c.row);
    EXPECT_TRUE(sameBytes(bytes, c.packed));
    QString error;
    EXPECT_TRUE(sameBytes(unpackBits(bytes, &error), c.row));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

const PackCase packCases[] = {
    {"EmptyRow", {}, {}},
    {"RunOfOne", hexBytes("07"), hexBytes("00 07")},
    {"RunOfTwo", hexBytes("07 07"), hexBytes("FF 07")},
    {"RunOf128", repeated(128, 7), hexBytes("81 07")},
    {"RunOf129", repeated(129, 7), hexBytes("81 07 00 07")},
    {"RunOf130", repeated(130, 7), hexBytes("81 07 FF 07")},
    {"LiteralOf128", counting(128), hexBytes("7F") + counting(128)},
    {"LiteralOf129", counting(129), hexBytes("7F") + counting(128) + hexBytes("00 80")},
    {"LiteralThenRunOfThree", hexBytes("01 02 03 03 03 04"), hexBytes("01 01 02 FE 03 00 04")},
    // Two equal bytes inside a literal cost no more as literal bytes.
    {"PairInsideLiteral", hexBytes("01 02 02 03"), hexBytes("03 01 02 02 03")},
    {"PairEndsTheRow", hexBytes("01 02 02"), hexBytes("02 01 02 02")},
    {"RunsBackToBack", hexBytes("05 05 05 09 09 09 09"), hexBytes("FE 05 FD 09")},
};

INSTANTIATE_TEST_SUITE_P(Cases, PackBitsRows, ::testing::ValuesIn(packCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Rows of every length up to 600 and longer ones, of short and long runs
// from small and full alphabets, never pack longer than maxPackedLength and
// always unpack to themselves.
TEST(PackBits, RandomRowsRoundTrip)
{
    std::mt19937 rng(11);
    for (int i = 0; i < 3000; ++i) {
        const int length = i < 600 ? i : int(rng() % 2000);
        const unsigned alphabet = i % 2 ? 256 : 1 + rng() % 4;
        const unsigned longestRun = i % 3 ? 3 : 140;
        QByteArray row;
        while (row.size() < length) {
            const auto run = std::min(qsizetype(1 + rng() % longestRun), length - row.size());
            row.append(run, char(rng() % alphabet));
        }
        const QByteArray bytes = packed(row);
        ASSERT_LE(std::size_t(bytes.size()), PackBits::maxPackedLength(std::size_t(length)));
        QString error;
        ASSERT_EQ(unpackBits(bytes, &error), row) << "length " << length;
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
}

} // namespace
