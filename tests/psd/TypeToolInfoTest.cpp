/*
 * Checks the Photoshop type tool record that TypeToolInfo builds: the engine data text document
 * and the binary payload and block around it. The engine data tests check sizes, opening and
 * closing bytes, and whole lines found after stripping indentation with linesOf. A parameterised
 * suite feeds EngineDataWriter strings whose UTF-16 bytes collide with the delimiters "(", ")" and
 * backslash. The layout tests check fixed byte offsets in textData, shifted by the text's length,
 * and the padding that data() adds to keep the block even.
 */
#include "ByteComparison.h"
#include "psd/EngineDataWriter.h"
#include "psd/TypeToolInfo.h"

#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

TypeToolInfo abcRecord()
{
    TypeToolInfo info;
    info.setText(QStringLiteral("abc"));
    return info;
}

// The lines of the document, without their indentation.
QStringList linesOf(const QByteArray& document)
{
    QStringList lines;
    // trimmed() also strips a trailing carriage return, so lines compare equal whatever whitespace
    // the writer puts around them.
    for (const QByteArray& line : document.split('\n')) lines << QString::fromLatin1(line.trimmed());
    return lines;
}

TEST(EngineData, PointTextDocument)
{
    const QByteArray doc = abcRecord().textRawData();
    // These exact sizes pin the whole document for the default record, so any change to a default
    // value or to formatting changes them.
    EXPECT_EQ(doc.size(), 7236);
    EXPECT_TRUE(sameBytes(doc.left(6), hexBytes("0A 0A 3C 3C 0A 09")));
    EXPECT_TRUE(sameBytes(doc.right(3), hexBytes("0A 3E 3E")));
    const QStringList lines = linesOf(doc);
    EXPECT_TRUE(lines.contains(QStringLiteral("/FontSize 12.000000")));
    EXPECT_TRUE(lines.contains(QStringLiteral("/Leading 14.000000")));
    EXPECT_TRUE(lines.contains(QStringLiteral("/Values [ 1.000000 0.000000 0.000000 0.000000 ]")));
    EXPECT_EQ(lines.count(QStringLiteral("/RunLengthArray [ 4 ]")), 2);
    EXPECT_EQ(lines.count(QStringLiteral("/ShapeType 0")), 3); // two for the shape, one in /Base
    EXPECT_TRUE(lines.contains(QStringLiteral("/PointBase [ 0.0 0.0 ]")));
    EXPECT_TRUE(doc.contains(hexBytes("2F 54 65 78 74 20 28 FE FF 00 61 00 62 00 63 00 0D 29")));
    // Every dictionary that opens is closed, counting the markers across the whole document rather
    // than line by line.
    EXPECT_EQ(doc.count("<<"), doc.count(">>"));
}

TEST(EngineData, BoxTextDocument)
{
    TypeToolInfo info = abcRecord();
    info.setBounds({5, 6, 100, 40});
    const QByteArray doc = info.textRawData();
    // The box document is longer than the point document for the same text.
    EXPECT_EQ(doc.size(), 7257);
    const QStringList lines = linesOf(doc);
    EXPECT_EQ(lines.count(QStringLiteral("/ShapeType 1")), 2);
    // BoxBounds starts at 0 0 and carries only the width and height, so the 5, 6 origin of the
    // bounds does not appear in it.
    EXPECT_TRUE(lines.contains(QStringLiteral("/BoxBounds [ 0.0 0.0 100.000000 40.000000 ]")));
    EXPECT_FALSE(lines.contains(QStringLiteral("/PointBase [ 0.0 0.0 ]")));
}

TEST(EngineData, ValuesOfTheRecord)
{
    TypeToolInfo info;
    // The emoji is a surrogate pair, so the text has three UTF-16 units, the same count as "abc".
    info.setText(QStringLiteral("\U0001F600x"));
    info.setFontName(QStringLiteral("DejaVuSans-Bold"));
    info.setFontSize(31.5f);
    info.setLineHeight(40.25f);
    info.setColor({0.25, 0.5, 0.75, 0.5});
    const QByteArray doc = info.textRawData();
    const QStringList lines = linesOf(doc);
    EXPECT_EQ(lines.count(QStringLiteral("/RunLengthArray [ 4 ]")), 2); // surrogate pair counts twice
    EXPECT_TRUE(lines.contains(QStringLiteral("/FontSize 31.500000")));
    EXPECT_TRUE(lines.contains(QStringLiteral("/Leading 40.250000")));
    // The colour is set as 0.25, 0.5, 0.75 with alpha 0.5, and Values lists the alpha first: 0.5,
    // then 0.25, 0.5, 0.75.
    EXPECT_TRUE(lines.contains(QStringLiteral("/Values [ 0.500000 0.250000 0.500000 0.750000 ]")));
    QByteArray fontName("\xFE\xFF");
    // Builds the name as the writer stores it: the FE FF marker, then each character as big-endian
    // UTF-16, a zero byte followed by its low byte.
    for (QChar c : QStringLiteral("DejaVuSans-Bold")) fontName.append(char(0)).append(char(c.unicode()));
    EXPECT_EQ(doc.count(fontName), 2); // ResourceDict and DocumentResources
}

// Alignment goes into the paragraph run, tracking, lines and capitals into
// the style run; the style sheets of the resources stay the plain ones.
TEST(EngineData, ParagraphAndCharacterStyleOfTheRun)
{
    const struct {
        const char* name;
        TextAlignment alignment;
        int tracking;
        bool underline;
        bool strikethrough;
        TextCaps caps;
        QStringList runLines;
    } cases[] = {
        {"plain", TextAlignment::Left, 0, false, false, TextCaps::Normal,
         {"/Justification 0", "/Tracking 0", "/Underline false", "/Strikethrough false", "/FontCaps 0"}},
        {"rightTracked", TextAlignment::Right, 125, false, false, TextCaps::Normal,
         {"/Justification 1", "/Tracking 125"}},
        {"centredUnderlined", TextAlignment::Center, 0, true, false, TextCaps::Normal,
         {"/Justification 2", "/Underline true", "/Strikethrough false"}},
        {"justifiedStruck", TextAlignment::Justify, -20, false, true, TextCaps::Normal,
         {"/Justification 3", "/Tracking -20", "/Underline false", "/Strikethrough true"}},
        {"smallCaps", TextAlignment::Left, 0, false, false, TextCaps::SmallCaps, {"/FontCaps 1"}},
        {"allCaps", TextAlignment::Left, 0, true, true, TextCaps::AllCaps,
         {"/FontCaps 2", "/Underline true", "/Strikethrough true"}},
    };
    const QByteArray plain = abcRecord().textRawData();
    // Everything from /ResourceDict onwards is the resource part, which every case must leave byte
    // for byte as it is in the plain record.
    const QByteArray plainResources = plain.mid(plain.indexOf("/ResourceDict"));
    for (const auto& c : cases) {
        TypeToolInfo info = abcRecord();
        info.setAlignment(c.alignment);
        info.setTracking(c.tracking);
        info.setUnderline(c.underline);
        info.setStrikethrough(c.strikethrough);
        info.setCaps(c.caps);
        const QByteArray doc = info.textRawData();
        const qsizetype resources = doc.indexOf("/ResourceDict");
        // Only the part before the resources is searched, so a style-sheet line that happens to
        // match cannot satisfy a run check.
        const QStringList run = linesOf(doc.left(resources));
        // Each expected line must appear exactly once in the run part, not merely at least once.
        for (const QString& line : c.runLines) EXPECT_EQ(run.count(line), 1) << c.name << ": " << line.toStdString();
        EXPECT_EQ(doc.mid(resources), plainResources) << c.name;
        EXPECT_EQ(doc.count("<<"), doc.count(">>")) << c.name;
    }
}

TEST(EngineData, ZeroWidthOrZeroHeightIsStillBoxText)
{
    // A zero width or a zero height alone still gives box text, with ShapeType 1 twice, as in the
    // full box case.
    for (const Rect bounds : {Rect{0, 0, 0, 10}, Rect{0, 0, 10, 0}}) {
        TypeToolInfo info = abcRecord();
        info.setBounds(bounds);
        EXPECT_EQ(linesOf(info.textRawData()).count(QStringLiteral("/ShapeType 1")), 2);
    }
}

struct EscapeCase {
    const char* name;
    QString text;
    // Written as hex so that hexBytes can turn it into the bytes expected between the marker and
    // the closing parenthesis.
    const char* encoded; // bytes between "(" FE FF and the closing ")"
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }


class EngineDataWriterEscapes : public ::testing::TestWithParam<EscapeCase> {};

// A byte equal to "(", ")" or "\" inside the string gets a backslash in front,
// whichever half of a UTF-16 unit it is.
TEST_P(EngineDataWriterEscapes, EscapesDelimiterBytes)
{
    QByteArray out;
    EngineDataWriter w(out);
    w.attrUTF16(QStringLiteral("/Text"), GetParam().text);
    // Escapes add bytes, so "(x)" becomes eight bytes instead of six, and U+5C0F becomes three
    // bytes because its high byte equals the backslash.
    EXPECT_TRUE(sameBytes(out, QByteArray("\n/Text (\xFE\xFF") + hexBytes(GetParam().encoded) + ")"));
}

const EscapeCase escapeCases[] = {
    {"Plain", QStringLiteral("ab"), "00 61 00 62"},
    {"Parentheses", QStringLiteral("(x)"), "00 5C 28 00 78 00 5C 29"},
    {"Backslash", QStringLiteral("\\"), "00 5C 5C"},
    {"CjkHighByte", QStringLiteral("\u5C0F"), "5C 5C 0F"},                 // 小
    {"CjkBothBytes", QStringLiteral("\u2829"), "5C 28 5C 29"},
    {"Empty", QString(), ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, EngineDataWriterEscapes, ::testing::ValuesIn(escapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EngineDataWriter, TagsIndentAndBalance)
{
    QByteArray out;
    EngineDataWriter w(out);
    // An empty name still writes its own empty line before "<<", which accounts for the two
    // leading newlines in the expected output.
    w.openTag(QString());
    w.openTag(QStringLiteral("/A"));
    w.attr(QStringLiteral("/B 1"));
    w.closeTag();
    // std::nullopt writes no name line at all, so this dictionary's "<<" comes straight after a
    // newline and a tab.
    w.openTag(std::nullopt);
    w.closeTag();
    w.closeTag();
    // After balanced open and close calls the indent returns to zero.
    EXPECT_EQ(w.indent(), 0);
    EXPECT_EQ(out, "\n\n<<\n\t/A\n\t<<\n\t\t/B 1\n\t>>\n\t<<\n\t>>\n>>");
}

// Offsets of the payload for text of n UTF-16 units: the text item takes
// 4 + 2n + 2 bytes, and everything after it moves with it.
TEST(TypeToolInfo, PayloadLayout)
{
    TypeToolInfo info = abcRecord();
    info.setBounds({12.5, -3.25, 0, 0});
    const QByteArray engine = info.textRawData();
    const qsizetype L = engine.size();
    const QByteArray p = info.textData();
    // Shift is -4: the fixed offsets below assume a five-unit text, and "abc" has three units, so
    // it takes 6 text bytes instead of 10 and everything after the text moves back by 4.
    const qsizetype shift = 2 * 3 - 10; // "abc" instead of five units

    ASSERT_EQ(p.size(), 454 + shift + L);
    EXPECT_TRUE(sameBytes(p.left(10), hexBytes("00 01 3F F0 00 00 00 00 00 00")));
    EXPECT_EQ(doubleAt(p, 34), 12.5);
    EXPECT_EQ(doubleAt(p, 42), -3.25);
    EXPECT_EQ(u16At(p, 50), 50);
    EXPECT_EQ(u32At(p, 52), 16u);
    EXPECT_TRUE(sameBytes(p.mid(56, 6), hexBytes("00 00 00 01 00 00")));
    EXPECT_TRUE(sameBytes(p.mid(62, 8), QByteArray(4, '\0') + "TxLr"));
    EXPECT_EQ(u32At(p, 70), 6u);
    EXPECT_TRUE(sameBytes(p.mid(74, 12), QByteArray(4, '\0') + "Txt TEXT"));
    EXPECT_TRUE(sameBytes(p.mid(86, 12), hexBytes("00 00 00 04 00 61 00 62 00 63 00 00")));
    // With the shift, the textGridding key's length field sits at 98 for "abc".
    EXPECT_TRUE(sameBytes(p.mid(102 + shift, 16), hexBytes("00 00 00 0C") + "textGridding"));
    EXPECT_TRUE(sameBytes(p.mid(202 + shift, 13), hexBytes("00 00 00 09") + "TextIndex"));
    EXPECT_TRUE(sameBytes(p.mid(223 + shift, 18), hexBytes("00 00 00 0A") + "EngineDatatdta"));
    // The engine data is stored behind a 32-bit length equal to the size of textRawData.
    EXPECT_EQ(u32At(p, 241 + shift), uint32_t(L));
    EXPECT_TRUE(sameBytes(p.mid(245 + shift, L), engine));
    EXPECT_TRUE(sameBytes(p.mid(245 + shift + L, 20), hexBytes("00 01 00 00 00 10 00 00 00 01 00 00 00 00 00 04") + "warp"));
    EXPECT_TRUE(sameBytes(p.mid(421 + shift + L, 16), QByteArray(4, '\0') + "Ornt" + QByteArray(4, '\0') + "Hrzn"));
    // The payload ends in 17 zero bytes, the last thing after the orientation fields.
    EXPECT_TRUE(sameBytes(p.right(17), QByteArray(17, '\0')));
}

TEST(TypeToolInfo, DefaultRecordWithHelloHasTheClassicLength)
{
    TypeToolInfo info;
    info.setText(QStringLiteral("Hello"));
    // "Hello" has five units, so the shift is 0 and the payload is exactly the fixed 454 bytes
    // plus the engine data.
    EXPECT_EQ(info.textData().size(), 454 + info.textRawData().size());
}

// The block pads an odd payload with one zero byte and counts it, so that the
// layer section stays even.
TEST(TypeToolInfo, BlockIsEvenWhateverThePayload)
{
    bool sawOdd = false, sawEven = false;
    // "(" gains a backslash byte in the engine data, which changes the payload's parity compared
    // with plain letters.
    for (const QString& text : {QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("abc"), QStringLiteral("(")}) {
        TypeToolInfo info;
        info.setText(text);
        const QByteArray payload = info.textData();
        const QByteArray block = info.data();
        const bool odd = payload.size() % 2 != 0;
        (odd ? sawOdd : sawEven) = true;
        EXPECT_TRUE(sameBytes(block.left(8), "8BIMTySh"));
        // The length field counts the padding byte, so it always equals the block size minus the
        // 12 header bytes.
        EXPECT_EQ(u32At(block, 8), uint32_t(payload.size() + (odd ? 1 : 0)));
        EXPECT_TRUE(sameBytes(block.mid(12, payload.size()), payload));
        EXPECT_EQ(block.size(), 12 + payload.size() + (odd ? 1 : 0));
        if (odd) {
            EXPECT_EQ(block.back(), '\0');
        }
    }
    // Both parities must turn up among these texts, or the padding branch would go untested.
    EXPECT_TRUE(sawOdd && sawEven);
}

TEST(TypeToolInfo, SetPositionMakesPointText)
{
    TypeToolInfo info;
    EXPECT_EQ(info.fontName(), QStringLiteral("Helvetica"));
    EXPECT_EQ(info.fontSize(), 12.0f);
    EXPECT_EQ(info.lineHeight(), 14.0f);
    EXPECT_EQ(info.color(), (TextColor{0, 0, 0, 1}));
    info.setBounds({1, 2, 30, 40});
    // setPosition replaces the 30 by 40 bounds with a zero-size rectangle at the point, dropping
    // the earlier size.
    info.setPosition({7, 8});
    EXPECT_EQ(info.bounds(), (Rect{7, 8, 0, 0}));
    EXPECT_EQ(info.position(), (Point{7, 8}));
}

} // namespace
