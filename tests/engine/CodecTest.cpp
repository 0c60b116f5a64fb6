/*
 * Checks the engine's small codecs against fixed answers or independent readers: the application
 * name derived from a user agent string, PNG encoding and decoding of premultiplied bitmaps
 * compared with what QImage reads and writes, decoding a PNG tile into rows of a larger bitmap,
 * base64 decoding compared with fixed texts and with QByteArray::toBase64, and protocol message
 * parsing compared with a plain Json::parse. Each parameterised suite names its instances after
 * the case's name field, and each PrintTo prints only that name, so a failure shows the case name
 * rather than long strings.
 */
#include "engine/PngCodec.h"
#include "engine/UserAgent.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

namespace {

struct AgentCase {
    const char* name;
    const char* userAgent;
    const char* applicationName;
};

void PrintTo(const AgentCase& c, std::ostream* out) { *out << c.name; }

// In the expected names, the engine version after the WebKit token is carried over only when more
// text follows it; without that token, with it as the last word, or with an empty string, the
// default version is expected. When both 10_7 and 10_6 appear, the 10_6 answer wins.
const AgentCase kAgentCases[] = {
    {"chromiumOnLinux", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) HeadlessChrome/156.0.8078.129 Safari/537.36",
     "Version/7.0.6 Safari/537.36"},
    {"snowLeopard", "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_6_8) AppleWebKit/534.59.10 (KHTML, like Gecko)", "Version/5.1.10 Safari/534.59.10"},
    {"lion", "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_7_5) AppleWebKit/537.78.2 (KHTML, like Gecko)", "Version/6.1.6 Safari/537.78.2"},
    {"mountainLion", "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_8_5) AppleWebKit/537.78.2 (KHTML, like Gecko)", "Version/6.1.6 Safari/537.78.2"},
    {"snowLeopardWinsOverLion", "OS X 10_7 OS X 10_6 AppleWebKit/1.2 x", "Version/5.1.10 Safari/1.2"},
    {"noWebKit", "Mozilla/5.0 (X11; Linux x86_64)", "Version/7.0.6 Safari/537.78.2"},
    {"webKitAtTheEnd", "Mozilla/5.0 AppleWebKit/537.36", "Version/7.0.6 Safari/537.78.2"},
    {"empty", "", "Version/7.0.6 Safari/537.78.2"},
};

class ApplicationName : public testing::TestWithParam<AgentCase> {};

TEST_P(ApplicationName, FollowsTheEnginesUserAgent)
{
    EXPECT_EQ(applicationNameForUserAgent(QString::fromLatin1(GetParam().userAgent)).toStdString(), GetParam().applicationName);
}

INSTANTIATE_TEST_SUITE_P(Agents, ApplicationName, testing::ValuesIn(kAgentCases),
                         [](const testing::TestParamInfo<AgentCase>& info) { return std::string(info.param.name); });

// Premultiplied pixels of every kind: opaque, transparent, half and faint.
BitmapPtr samplePixels()
{
    // The bitmap is 4 by 2 pixels, stored row by row as r, g, b, a bytes; every colour byte is at
    // most its alpha, as premultiplied pixels require.
    BitmapPtr bitmap = Bitmap::transparent({4, 2});
    const uint8_t pixels[] = {
        255, 0, 0, 255, /**/ 0, 0, 0, 0, /**/ 100, 50, 0, 128, /**/ 2, 1, 0, 3,
        10, 20, 30, 255, /**/ 64, 64, 64, 64, /**/ 0, 0, 200, 200, /**/ 1, 1, 1, 1,
    };
    std::copy(std::begin(pixels), std::end(pixels), bitmap->bitmapData());
    return bitmap;
}

TEST(PngCodec, WritesStraightColourThatOtherReadersSee)
{
    BitmapPtr bitmap = samplePixels();
    auto png = PngCodec::encode(*bitmap);
    ASSERT_TRUE(png.ok());
    // PNG stores straight colour, so converting what QImage reads back to premultiplied makes it
    // comparable byte for byte with the source; a difference of 1 is allowed for rounding through
    // the straight values.
    QImage read = QImage::fromData(*png, "PNG").convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    ASSERT_EQ(read.width(), 4);
    ASSERT_EQ(read.height(), 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const uint8_t* ours = bitmap->row(y) + 4 * x;
            const uchar* theirs = read.constScanLine(y) + 4 * x;
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(theirs[c], ours[c], 1) << "pixel " << x << ", " << y << " channel " << c;
        }
    }
}

TEST(PngCodec, DecodesIntoPremultipliedPixels)
{
    QImage straight(2, 1, QImage::Format_RGBA8888);
    straight.setPixelColor(0, 0, QColor(200, 100, 50, 128));
    straight.setPixelColor(1, 0, QColor(10, 20, 30, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(straight.save(&buffer, "PNG"));
    auto decoded = PngCodec::decode(png);
    ASSERT_TRUE(decoded.ok()) << decoded.message().toStdString();
    const uint8_t* p = (*decoded)->bitmapData();
    // Each colour is scaled by the alpha 128/255: 200 gives 100, 100 gives 50 and 50 gives 25. A
    // fully transparent pixel loses its colour and becomes all zeros.
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{100, 50, 25, 128}));
    EXPECT_EQ((std::vector<int>{p[4], p[5], p[6], p[7]}), (std::vector<int>{0, 0, 0, 0}));
}

TEST(PngCodec, RoundTripKeepsPremultipliedPixels)
{
    BitmapPtr bitmap = samplePixels();
    auto png = PngCodec::encode(*bitmap);
    ASSERT_TRUE(png.ok());
    auto back = PngCodec::decode(*png);
    ASSERT_TRUE(back.ok());
    ASSERT_EQ((*back)->size(), bitmap->size());
    // Every byte up to bytesPerPlane must come back within 1 after passing through straight
    // colour.
    for (std::size_t i = 0; i < bitmap->bytesPerPlane(); ++i)
        EXPECT_NEAR((*back)->bitmapData()[i], bitmap->bitmapData()[i], 1) << "byte " << i;
}

// A tile decoded into its place in a larger image: its rows land from the
// given row on, what falls outside is dropped and the rest is left alone.
TEST(PngCodec, DecodesIntoItsPlaceInALargerImage)
{
    // The 3 by 2 tile is opaque, with red values 10, 20, 30 in its first row and 40, 50, 60 in its
    // second, so each landing spot can be identified by its red value.
    BitmapPtr tile = Bitmap::transparent({3, 2});
    for (int64_t i = 0; i < 6; ++i) {
        uint8_t* p = tile->bitmapData() + 4 * i;
        p[0] = uint8_t(10 * (i + 1));
        p[3] = 255;
    }
    auto png = PngCodec::encode(*tile);
    ASSERT_TRUE(png.ok());
    const auto redAt = [](const Bitmap& b, int x, int y) { return int(b.row(y)[4 * x]); };
    // In the first case the tile fills rows 1 and 2 of a 4-row target. In the second only its
    // first row fits, at row 1. A 2-wide target drops red 30 and 60. A 1-row, 4-wide target gets
    // only the first tile row, and its fourth column keeps 99.
    const struct {
        const char* name;
        Size target;
        int64_t top;
        std::vector<std::vector<int>> reds; // the target's red samples afterwards, 99 where untouched
    } cases[] = {
        {"in the middle", {3, 4}, 1, {{99, 99, 99}, {10, 20, 30}, {40, 50, 60}, {99, 99, 99}}},
        {"past the bottom", {3, 2}, 1, {{99, 99, 99}, {10, 20, 30}}},
        {"narrower than the tile", {2, 2}, 0, {{10, 20}, {40, 50}}},
        {"wider than the tile", {4, 1}, 0, {{10, 20, 30, 99}}},
    };
    for (const auto& c : cases) {
        BitmapPtr target = Bitmap::transparent(c.target);
        // Opaque red 99 marks every pixel that decodeInto leaves untouched.
        for (std::size_t i = 0; i < target->bytesPerPlane(); i += 4) target->bitmapData()[i] = 99, target->bitmapData()[i + 3] = 255;
        // The PNG is passed as raw bytes and a length; top is the target row that receives the
        // tile's first row.
        ASSERT_TRUE(PngCodec::decodeInto(reinterpret_cast<const uint8_t*>(png->constData()), std::size_t(png->size()), *target, c.top).ok())
            << c.name;
        for (int y = 0; y < int(c.reds.size()); ++y)
            for (int x = 0; x < int(c.reds[y].size()); ++x) EXPECT_EQ(redAt(*target, x, y), c.reds[y][x]) << c.name << " at " << x << ", " << y;
    }
}

TEST(PngCodec, RejectsWhatIsNotAPng)
{
    // A 0 by 0 bitmap is refused by encode, just as arbitrary text is refused by decode.
    EXPECT_FALSE(PngCodec::decode(QByteArray("not a png at all")).ok());
    EXPECT_FALSE(PngCodec::encode(*Bitmap::transparent({0, 0})).ok());
}

} // namespace

#include "engine/Base64.h"
#include "engine/CdpConnection.h"

namespace {

struct Base64Case {
    const char* name;
    const char* text;
    // nullopt means the text must be refused.
    std::optional<std::string> bytes;
};

void PrintTo(const Base64Case& c, std::ostream* out) { *out << c.name; }

// Four characters give three bytes, and each trailing = drops one byte. With '+' = 62 and '/' =
// 63, "+/+/" packs the bits 111110 111111 111110 111111 into 0xfb 0xff 0xbf. The refused cases
// have a length that is not a multiple of 4, a character outside the alphabet, or padding followed
// by more text.
const Base64Case kBase64Cases[] = {
    {"empty", "", std::string()},
    {"noPadding", "TWFu", std::string("Man")},
    {"onePad", "TWE=", std::string("Ma")},
    {"twoPads", "TQ==", std::string("M")},
    {"allSymbols", "+/+/", std::string("\xfb\xff\xbf", 3)},
    {"wrongLength", "TWF", std::nullopt},
    {"foreignCharacter", "TW.u", std::nullopt},
    {"paddingInside", "TQ==TWFu", std::nullopt},
};

class Base64 : public testing::TestWithParam<Base64Case> {};

TEST_P(Base64, DecodesOrRefuses)
{
    const auto decoded = decodeBase64(GetParam().text);
    ASSERT_EQ(decoded.has_value(), GetParam().bytes.has_value());
    if (decoded) {
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *GetParam().bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, Base64, testing::ValuesIn(kBase64Cases),
                         [](const testing::TestParamInfo<Base64Case>& info) { return std::string(info.param.name); });

TEST(Base64, LongTextMatchesQt)
{
    QByteArray bytes;
    // 100000 bytes are one more than a multiple of 3, so Qt's text is 133336 characters long and
    // ends in two padding characters.
    for (int i = 0; i < 100000; ++i) bytes.append(char((i * 7919) >> 3));
    const QByteArray text = bytes.toBase64();
    const auto decoded = decodeBase64(std::string_view(text.constData(), std::size_t(text.size())));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(decoded->data()), qsizetype(decoded->size())), bytes);
}

struct MessageCase {
    const char* name;
    std::string text;
};

void PrintTo(const MessageCase& c, std::ostream* out) { *out << c.name; }

// 307200 copies of c, so every large message below carries a string of that length.
std::string big(char c) { return std::string(300 * 1024, c); }

// Large messages of every shape parse to what a plain parser gives.
const MessageCase kMessages[] = {
    {"screenshotReply", R"({"id":12,"result":{"data":")" + big('A') + R"("},"sessionId":"S"})"},
    {"screenshotWithMoreFields", R"({"id":3,"result":{"data":")" + big('B') + R"(","other":1}})"},
    {"dataNotFirst", R"({"id":4,"result":{"value":")" + big('C') + R"(","data":"x"}})"},
    {"escapedData", R"({"id":5,"result":{"data":"a\"b)" + big('D') + R"("}})"},
    {"bigEvent", R"({"method":"Runtime.consoleAPICalled","params":{"data":")" + big('E') + R"("}})"},
    {"smallReply", R"({"id":6,"result":{"data":"QUJD"}})"},
};

class ProtocolMessage : public testing::TestWithParam<MessageCase> {};

// The cases move the large data string around: first in result, followed by other fields, after
// another field, holding an escaped quote, inside an event's params, and also as a small reply.
// For each, the result must equal what Json::parse gives for the same text.
TEST_P(ProtocolMessage, ParsesLikeAPlainParser)
{
    EXPECT_EQ(parseMessage(GetParam().text), Json::parse(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Shapes, ProtocolMessage, testing::ValuesIn(kMessages),
                         [](const testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

TEST(ProtocolMessageText, NotJsonIsDiscarded)
{
    EXPECT_TRUE(parseMessage("{not json").is_discarded());
    // The large data string is closed, but both enclosing objects are not, so this truncated
    // message must be discarded rather than returned in part.
    EXPECT_TRUE(parseMessage(R"({"id":1,"result":{"data":")" + big('F') + "\"").is_discarded());
}

} // namespace
