#include "model/Assert.h"
#include "ByteComparison.h"
#include "psd/PsdFileFormat.h"
#include "psd/PsdPlanes.h"
#include "PsdParser.h"
#include "ReaderFixtures.h"
#include "TestDocuments.h"
#include "psd/TypeToolInfo.h"
#include "model/LayerShape.h"

#include <QStringList>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The smallest document: one opaque 2 x 1 leaf named A. The unicode name
// block makes its record 18 bytes longer than the name field alone would.
// Packed, each channel is its compression code, one row length and one row;
// the merged image one code, four row lengths and four rows; channel data of
// 27 bytes get a zero byte that makes the layer information even.
struct ExactCase {
    const char* name;
    PsdWriteOptions options;
    const char* records;   // the lengths in front of the records, and the record
    const char* channels;  // leaf channel data, padding, global mask
    const char* merged;    // merged image compression and data
};

void PrintTo(const ExactCase& c, std::ostream* os) { *os << c.name; }

class PsdTwoByOne : public ::testing::TestWithParam<ExactCase> {};

TEST_P(PsdTwoByOne, DocumentHasExactBytes)
{
    const ExactCase& c = GetParam();
    TSImage root({2, 1});
    BitmapPtr bitmap = solidBitmap(2, 1, {10, 20, 30, 255});
    uint8_t* second = bitmap->bitmapData() + 4;
    second[0] = 40, second[1] = 50, second[2] = 60;
    root.addLayer(bitmap, QStringLiteral("A"), {0, 0});

    const QByteArray expected = hexBytes(
        "38 42 50 53  00 01  00 00 00 00 00 00  00 04  00 00 00 01  00 00 00 02  00 08  00 03"
        "00 00 00 00  00 00 00 00") + hexBytes(c.records) + hexBytes(
        "38 42 49 4D 6E 6F 72 6D  FF 00 00 00"              // 8BIMnorm, opacity, clipping, flags, filler
        "00 00 00 1E  00 00 00 00  00 00 00 00"              // extra data 30, no mask, no ranges
        "01 41 00 00"                                        // name field
        "38 42 49 4D 6C 75 6E 69 00 00 00 06 00 00 00 01 00 41" // luni "A"
        ) + hexBytes(c.channels) + hexBytes(c.merged);
    const QByteArray bytes = writeAndKeep(root, QStringLiteral("two-by-one-") + QLatin1String(c.name), c.options);
    EXPECT_TRUE(sameBytes(bytes, expected));
}

const ExactCase exactCases[] = {
    {"Raw", {},
     "00 00 00 72  00 00 00 6A  FF FF"                      // 104 bytes of records and channels: 114, 106, one record
     "00 00 00 00  00 00 00 00  00 00 00 01  00 00 00 02"    // top, left, bottom, right
     "00 04  FF FF 00 00 00 04  00 00 00 00 00 04  00 01 00 00 00 04  00 02 00 00 00 04",
     "00 00 FF FF  00 00 0A 28  00 00 14 32  00 00 1E 3C"    // alpha, red, green, blue
     "00 00 00 00",                                         // global mask
     "00 00  0A 28  14 32  1E 3C  FF FF"},                   // raw; red, green, blue, alpha
    {"Packed", {.compress = true},
     "00 00 00 7E  00 00 00 76  FF FF"                      // 88 + 27 + 1 padding: 126, 118, one record
     "00 00 00 00  00 00 00 00  00 00 00 01  00 00 00 02"
     "00 04  FF FF 00 00 00 06  00 00 00 00 00 07  00 01 00 00 00 07  00 02 00 00 00 07",
     "00 01 00 02 FF FF"                                    // alpha: a run of two
     "00 01 00 03 01 0A 28  00 01 00 03 01 14 32  00 01 00 03 01 1E 3C" // red, green, blue: two literals
     "00"                                                   // padding
     "00 00 00 00",
     "00 01  00 03 00 03 00 03 00 02  01 0A 28  01 14 32  01 1E 3C  FF FF"},
};

INSTANTIATE_TEST_SUITE_P(Cases, PsdTwoByOne, ::testing::ValuesIn(exactCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PsdFileFormat, EmptyDocumentGetsOneBlankLeaf)
{
    TSImage root({3, 2});
    root.addLayer(solidBitmap(2, 2, {0, 0, 0, 0}), QStringLiteral("invisible"), {0, 0}); // pruned: no pixels
    root.mutableChildren().back()->setImage(nullptr);
    const ParsedPsd psd = parsePsd(writeAndKeep(root, QStringLiteral("empty")));
    ASSERT_TRUE(psd.error.isEmpty()) << psd.error.toStdString();
    EXPECT_EQ(psd.layerCount, -1);
    ASSERT_EQ(psd.records.size(), 1u);
    const ParsedRecord& r = psd.records[0];
    EXPECT_EQ((std::array{r.top, r.left, r.bottom, r.right}), (std::array{0, 0, 2, 3}));
    EXPECT_TRUE(sameBytes(r.nameField, hexBytes("00 00 00 00")));
    EXPECT_TRUE(sameBytes(r.block("luni"), hexBytes("00 00 00 00")));
    EXPECT_EQ(r.opacity, 255);
    EXPECT_EQ(r.flags, 0);
    for (const QByteArray& channel : r.channelData) EXPECT_TRUE(sameBytes(channel, QByteArray(8, '\0')));
    EXPECT_TRUE(sameBytes(psd.mergedImage, QByteArray(24, '\xFF')));
    EXPECT_EQ(root.children()->size(), 1u);
}

TEST(PsdFileFormat, GroupBecomesDividerBelowAndFolderAbove)
{
    TSImage root({4, 4});
    GroupPtr group = root.addGroup(QStringLiteral("G"));
    group->setOpacity(0.5f);
    group->addLayer(solidBitmap(1, 1, {1, 2, 3, 255}), QStringLiteral("a"), {0, 0});
    group->addLayer(solidBitmap(2, 1, {4, 5, 6, 255}), QStringLiteral("b"), {1, 1});

    const ParsedPsd psd = parsePsd(writeAndKeep(root, QStringLiteral("one-group")));
    ASSERT_TRUE(psd.error.isEmpty()) << psd.error.toStdString();
    EXPECT_EQ(psd.layerCount, -4);
    ASSERT_EQ(psd.records.size(), 4u);
    const QStringList names{psd.records[0].unicodeName(), psd.records[1].unicodeName(), psd.records[2].unicodeName(),
                            psd.records[3].unicodeName()};
    EXPECT_EQ(names, (QStringList{"G", "a", "b", "G"}));
    for (const ParsedRecord* folder : {&psd.records[0], &psd.records[3]}) {
        EXPECT_EQ(folder->opacity, 127);
        EXPECT_EQ(folder->flags, 0x18);
        EXPECT_EQ((std::array{folder->top, folder->left, folder->bottom, folder->right}), (std::array{0, 0, 0, 0}));
        for (const QByteArray& channel : folder->channelData) EXPECT_TRUE(sameBytes(channel, hexBytes("00 00")));
        EXPECT_EQ(folder->blocks.size(), 2u); // luni, lsct
    }
    EXPECT_TRUE(sameBytes(psd.records[0].block("lsct"), hexBytes("00 00 00 03")));
    EXPECT_TRUE(sameBytes(psd.records[3].block("lsct"), hexBytes("00 00 00 02 38 42 49 4D 70 61 73 73")));
    EXPECT_EQ(psd.records[2].left, 1);
    EXPECT_EQ(psd.records[2].right, 3);
}

struct PackedCase {
    const char* name;
    std::function<ImagePtr()> build;
    bool mergedPacked;
};

void PrintTo(const PackedCase& c, std::ostream* os) { *os << c.name; }

// Rows of 65100 bytes can pack to more than a 16-bit length holds.
ImagePtr wideDocument()
{
    auto root = std::make_shared<TSImage>(Size{65100, 2});
    root->addLayer(solidBitmap(65100, 1, {0, 0, 90, 255}), QStringLiteral("wide"), {0, 1});
    root->addLayer(patternBitmap(3, 2, 5), QStringLiteral("small"), {10, 0});
    return root;
}

class PsdPackedChannels : public ::testing::TestWithParam<PackedCase> {};

// Compressed, the document holds the same records (the channel lengths
// aside) and every channel unpacks to the uncompressed document's samples
// (whose plain layers are packed too, the rest raw): each leaf
// channel and the merged image are packed rows (wider than 16-bit row
// lengths hold only in the large format, whose lengths are 32-bit). Group
// records keep their empty raw channels. The layer information stays even (PsdTwoByOne shows the
// padding byte).
TEST_P(PsdPackedChannels, UnpackToTheRawDocumentsSamples)
{
    const PackedCase& c = GetParam();
    const ImagePtr root = c.build();
    const QString name = QStringLiteral("packed-") + QLatin1String(c.name);
    const ParsedPsd raw = parsePsd(writeAndKeep(*root, name + QStringLiteral("-raw")));
    const QByteArray packedBytes = writeAndKeep(*root, name, {.compress = true});
    const ParsedPsd packed = parsePsd(packedBytes);
    ASSERT_TRUE(raw.error.isEmpty()) << raw.error.toStdString();
    ASSERT_TRUE(packed.error.isEmpty()) << packed.error.toStdString();
    ASSERT_EQ(packed.records.size(), raw.records.size());
    EXPECT_EQ(packed.layerInfoLength % 2, 0u);
    EXPECT_EQ(raw.layerInfoPadding, 0);
    for (std::size_t i = 0; i < raw.records.size(); ++i) {
        const ParsedRecord& a = raw.records[i];
        const ParsedRecord& b = packed.records[i];
        SCOPED_TRACE(a.unicodeName().toStdString());
        EXPECT_EQ((std::array{b.top, b.left, b.bottom, b.right}), (std::array{a.top, a.left, a.bottom, a.right}));
        EXPECT_EQ(b.nameField, a.nameField);
        EXPECT_EQ(b.blocks, a.blocks);
        ASSERT_EQ(b.channelData.size(), a.channelData.size());
        const int width = a.right - a.left, height = a.bottom - a.top;
        const bool packable = PsdFileFormat::canPackRows(width, packed.version == 2);
        for (std::size_t ch = 0; ch < a.channelData.size(); ++ch) {
            if (width * height == 0) {
                EXPECT_TRUE(sameBytes(b.channelData[ch], hexBytes("00 00")));
                continue;
            }
            EXPECT_EQ(u16At(b.channelData[ch], 0), packable ? 1 : 0);
            QString error;
            const QByteArray samples = channelSamples(b.channelData[ch], width, height, &error, packed.version == 2);
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            const QByteArray expected = channelSamples(a.channelData[ch], width, height, &error, raw.version == 2);
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_TRUE(sameBytes(samples, expected)) << "channel " << ch;
        }
    }
    EXPECT_EQ(packed.mergedCompression, c.mergedPacked ? 1 : 0);
    EXPECT_TRUE(sameBytes(packed.mergedImage, raw.mergedImage));
}

const PackedCase packedCases[] = {
    {"TwoByOne", twoByOneDocument, true},
    {"NestedGroups", nestedGroupsDocument, true},
    {"TextLayers", textLayersDocument, true},
    {"Empty", emptyDocument, true},
    // Wider than a version 1 document: the large format's 32-bit row
    // lengths hold its packed rows.
    {"WiderThanAPsd", wideDocument, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, PsdPackedChannels, ::testing::ValuesIn(packedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Plain areas pack to a small part of their raw size. Layers that pack that
// well are packed even when compression is not asked for: only the merged
// image and the layers that would not pack are raw then.
TEST(PsdFileFormat, PlainAreasArePacked)
{
    TSImage root({400, 300});
    root.addLayer(solidBitmap(400, 300, {250, 250, 250, 255}), QStringLiteral("Paper"), {0, 0});
    root.addLayer(solidBitmap(100, 40, {0, 0, 128, 128}), QStringLiteral("Button"), {20, 20});
    root.addLayer(patternBitmap(60, 30, 7), QStringLiteral("Photo"), {200, 200});
    const int64_t rawLayers = 4 * (400 * 300 + 100 * 40 + 60 * 30);
    const int64_t merged = 4 * 400 * 300;
    const QByteArray packed = writeAndKeep(root, QStringLiteral("plain-packed"), {.compress = true});
    EXPECT_LT(packed.size() * 20, rawLayers + merged) << packed.size();

    const ParsedPsd uncompressed = parsePsd(writeAndKeep(root, QStringLiteral("plain-uncompressed")));
    ASSERT_TRUE(uncompressed.error.isEmpty()) << uncompressed.error.toStdString();
    ASSERT_EQ(uncompressed.records.size(), 3u);
    EXPECT_EQ(uncompressed.mergedCompression, PsdFileFormat::rawCompression);
    for (const auto& [index, code] : {std::pair{0, PsdFileFormat::packBitsCompression}, {1, PsdFileFormat::packBitsCompression},
                                      {2, PsdFileFormat::rawCompression}}) {
        const ParsedRecord& record = uncompressed.records[std::size_t(index)];
        SCOPED_TRACE(record.unicodeName().toStdString());
        for (const QByteArray& channel : record.channelData) EXPECT_EQ(u16At(channel, 0), code);
    }
}

// A document as tall or wide as given, a pattern leaf at its top left and a
// translucent one at its far corner.
ImagePtr longDocument(int width, int height)
{
    auto root = std::make_shared<TSImage>(Size{double(width), double(height)});
    root->addLayer(patternBitmap(2, 3, 1, 255), QStringLiteral("first"), {0, 0});
    root->addLayer(patternBitmap(2, 3, 2, 0), QStringLiteral("last"), {double(width - 2), double(height - 3)});
    return root;
}

struct VersionCase {
    const char* name;
    int width, height;
    bool asked;   // the large format asked for
    int version;
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class PsdVersions : public ::testing::TestWithParam<VersionCase> {};

// A document over 30,000 px either way (or one asked to) is written in the
// large format: version 2, 8-byte section and channel lengths, 4-byte packed
// row lengths; raw or packed, it holds what the same layers hold in version 1.
TEST_P(PsdVersions, LargeFormatBeyondThirtyThousandPixels)
{
    const VersionCase& c = GetParam();
    const ImagePtr root = longDocument(c.width, c.height);
    for (const bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "packed" : "raw");
        const QByteArray bytes = writeAndKeep(*root, QStringLiteral("version-%1%2").arg(QLatin1String(c.name), compress ? "-packed" : ""),
                                              {.compress = compress, .large = c.asked});
        const ParsedPsd psd = parsePsd(bytes);
        ASSERT_TRUE(psd.error.isEmpty()) << psd.error.toStdString();
        EXPECT_EQ(psd.version, c.version);
        EXPECT_EQ(PsdFileFormat::isLarge(*root, {.large = c.asked}), c.version == 2);
        EXPECT_EQ(psd.width, uint32_t(c.width));
        EXPECT_EQ(psd.height, uint32_t(c.height));
        ASSERT_EQ(psd.records.size(), 2u);
        const ParsedRecord& last = psd.records[1];
        EXPECT_EQ((std::array{last.top, last.left, last.bottom, last.right}),
                  (std::array{c.height - 3, c.width - 2, c.height, c.width}));
        const BitmapPtr pixels = patternBitmap(2, 3, 2, 0);
        QByteArray planes(4 * 6, Qt::Uninitialized);
        PsdPlanes::fill(*pixels, planes.data(), 0, true);
        for (std::size_t ch = 0; ch < 4; ++ch) {
            EXPECT_EQ(last.channels[ch].second, uint64_t(last.channelData[ch].size()));
            QString error;
            const QByteArray samples = channelSamples(last.channelData[ch], 2, 3, &error, psd.version == 2);
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_TRUE(sameBytes(samples, planes.mid(qsizetype(ch) * 6, 6))) << "channel " << ch;
        }
        EXPECT_EQ(psd.mergedCompression, compress ? 1 : 0);
        QByteArray merged(4 * qsizetype(c.width) * c.height, Qt::Uninitialized);
        PsdPlanes::fill(*root->compositedImage(), merged.data(), 0, false);
        EXPECT_TRUE(psd.mergedImage == merged) << "merged image";
    }
}

const VersionCase versionCases[] = {
    {"Tallest", 3, 30000, false, 1},
    {"TallerThanAPsd", 3, 30001, false, 2},
    {"WiderThanAPsd", 30001, 3, false, 2},
    {"Asked", 3, 4, true, 2},
};

INSTANTIATE_TEST_SUITE_P(Cases, PsdVersions, ::testing::ValuesIn(versionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Beyond what even the large format holds, the document is refused.
TEST(PsdFileFormat, DocumentBeyondTheLargeFormatIsAnError)
{
    TSImage root({2, 300001});
    root.addLayer(solidBitmap(1, 1, {0, 0, 0, 255}), QString(), {0, 0});
    QByteArray out("keep");
    const Status written = PsdFileFormat::write(root, out);
    ASSERT_FALSE(written.ok());
    EXPECT_TRUE(written.error().is(Error::DocumentTooLarge));
    EXPECT_TRUE(written.message().contains(QStringLiteral("300001"))) << written.message().toStdString();
    EXPECT_EQ(out, "keep");
}

// A leaf with an editable shape carries a layer mask over its own
// rectangle, opaque exactly where it paints: raw or packed, in the large
// format too. A plain leaf has none.
TEST(PsdFileFormat, ShapeLayerCarriesAMaskOfWhereItPaints)
{
    TSImage root({20, 10});
    root.addLayer(solidBitmap(20, 10, {255, 255, 255, 255}), QStringLiteral("page"), {0, 0});
    BitmapPtr box = solidBitmap(6, 4, {0, 0, 90, 255});
    for (const auto& [x, y] : {std::pair{0, 0}, {5, 0}, {0, 3}, {5, 3}}) std::fill_n(box->row(y) + 4 * x, 4, uint8_t(0));
    box->row(1)[3] = 40; // a soft edge pixel is inside the mask too
    box->row(1)[0] = 0;
    box->row(1)[1] = 0;
    box->row(1)[2] = 40;
    const LayerPtr shaped = root.addLayer(box, QStringLiteral("button"), {3, 2});
    LayerShape shape;
    shape.box = {3, 2, 6, 4};
    shape.radii = {CornerRadius{1, 1}, {1, 1}, {1, 1}, {1, 1}};
    shape.fill = {0, 0, 0.35, 1};
    shaped->setEditableShape(shape);
    const QByteArray expectedMask = QByteArray::fromHex("00ffffffff00" "ffffffffffff" "ffffffffffff" "00ffffffff00");

    for (const PsdWriteOptions options : {PsdWriteOptions{}, PsdWriteOptions{.compress = true}, PsdWriteOptions{.large = true}}) {
        SCOPED_TRACE(testing::Message() << "compress " << options.compress << ", large " << options.large);
        const ParsedPsd psd = parsePsd(writeAndKeep(root, QStringLiteral("shape-mask"), options));
        ASSERT_TRUE(psd.error.isEmpty()) << psd.error.toStdString();
        ASSERT_EQ(psd.records.size(), 2u);
        EXPECT_FALSE(psd.records[0].mask.has_value());
        EXPECT_EQ(psd.records[0].channels.size(), 4u);
        const ParsedRecord& r = psd.records[1];
        ASSERT_TRUE(r.mask.has_value());
        EXPECT_EQ((std::array{r.mask->top, r.mask->left, r.mask->bottom, r.mask->right}), (std::array{2, 3, 6, 9}));
        EXPECT_EQ(r.mask->defaultColor, 0);
        EXPECT_EQ(r.mask->flags, 0);
        ASSERT_EQ(r.channels.size(), 5u);
        EXPECT_EQ(r.channels[4].first, -2);
        QString error;
        const QByteArray mask = channelSamples(r.channelData[4], 6, 4, &error, psd.version == 2);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_TRUE(sameBytes(mask, expectedMask));
        EXPECT_FALSE(r.block("SoCo").isEmpty());
    }
}

struct NameCase {
    const char* name;
    QString layerName;
    const char* nameFieldStart; // the first bytes of the name field
    int fieldSize;
    QString nameAfterWriting;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }


class PsdLayerNames : public ::testing::TestWithParam<NameCase> {};

// The length byte counts the Mac OS Roman bytes that follow; the unicode block
// carries the name itself.
TEST_P(PsdLayerNames, NameFieldCountsItsBytesAndUnicodeBlockKeepsTheName)
{
    const NameCase& c = GetParam();
    TSImage root({1, 1});
    LayerPtr leaf = root.addLayer(solidBitmap(1, 1, {0, 0, 0, 255}), c.layerName, {0, 0});
    const ParsedPsd psd = parsePsd(writeAndKeep(root, QStringLiteral("name-") + QLatin1String(c.name)));
    ASSERT_TRUE(psd.error.isEmpty()) << psd.error.toStdString();
    const ParsedRecord& r = psd.records.at(0);
    EXPECT_TRUE(sameBytes(r.nameField.left(qsizetype(strlen(c.nameFieldStart) + 1) / 3), hexBytes(c.nameFieldStart)));
    EXPECT_EQ(r.nameField.size(), c.fieldSize);
    EXPECT_EQ(uint8_t(r.nameField[0]), r.name.size());
    EXPECT_EQ(leaf->name(), c.layerName) << "the tree is only read";
    EXPECT_EQ(r.unicodeName(), c.nameAfterWriting);
}

const QString longName = QString(250, QLatin1Char('x'));
const QString manyEmoji = QStringLiteral("\U0001F600").repeated(150);

const NameCase nameCases[] = {
    {"Null", QString(), "00 00 00 00", 4, QString()},
    {"FourLetters", QStringLiteral("Logo"), "04 4C 6F 67 6F 00 00 00", 8, QStringLiteral("Logo")},
    {"Accents", QStringLiteral("Caf\u00E9 \u2713"), "06 43 61 66 8E 20 3F 00", 8, QStringLiteral("Caf\u00E9 \u2713")},
    {"German", QStringLiteral("Gr\u00FC\u00DFe"), "05 47 72 9F A7 65 00 00", 8, QStringLiteral("Gr\u00FC\u00DFe")},
    {"Emoji", QStringLiteral("\U0001F600 smile"), "07 3F 20 73 6D 69 6C 65", 8, QStringLiteral("\U0001F600 smile")},
    {"Long", longName, "C8 78 78 78", 204, longName.left(200)},
    {"ManyEmoji", manyEmoji, "64 3F 3F 3F", 104, manyEmoji.left(200)},
};

INSTANTIATE_TEST_SUITE_P(Cases, PsdLayerNames, ::testing::ValuesIn(nameCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RecordCase {
    const char* name;
    Point position;
    int width, height;
    float opacity;
    std::array<int32_t, 4> rect; // top, left, bottom, right
    uint8_t opacityByte;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }


class PsdLayerRecords : public ::testing::TestWithParam<RecordCase> {};

TEST_P(PsdLayerRecords, RectangleMatchesBitmapAndOpacityIsScaled)
{
    const RecordCase& c = GetParam();
    TSImage root({20, 20});
    LayerPtr leaf = root.addLayer(solidBitmap(c.width, c.height, {9, 9, 9, 255}), QStringLiteral("L"), c.position);
    leaf->setOpacity(c.opacity);
    const ParsedPsd psd = parsePsd(writeAndKeep(root, QStringLiteral("record-") + QLatin1String(c.name)));
    ASSERT_TRUE(psd.error.isEmpty()) << psd.error.toStdString();
    const ParsedRecord& r = psd.records.at(0);
    EXPECT_EQ((std::array{r.top, r.left, r.bottom, r.right}), c.rect);
    EXPECT_EQ(r.opacity, c.opacityByte);
    for (const auto& [id, length] : r.channels) EXPECT_EQ(length, uint64_t(c.width * c.height + 2));
}

const RecordCase recordCases[] = {
    {"Placed", {4, 7}, 3, 2, 1.0f, {7, 4, 9, 7}, 255},
    {"NegativeFraction", {-12.7, 0}, 3, 1, 0.25f, {0, -12, 1, -9}, 63},
    // Right follows from the width, so the rectangle and channels agree.
    {"FractionTowardZero", {-0.5, 2.5}, 3, 2, 0.5f, {2, 0, 4, 3}, 127},
    {"Transparent", {0, 0}, 1, 1, 0.0f, {0, 0, 1, 1}, 0},
    {"OpacityAboveOne", {0, 0}, 1, 1, 1.5f, {0, 0, 1, 1}, 255},
    {"OpacityBelowZero", {0, 0}, 1, 1, -1.0f, {0, 0, 1, 1}, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, PsdLayerRecords, ::testing::ValuesIn(recordCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every (colour, alpha) pair goes through the planes: alpha unchanged, colour
// divided by a / 255.0 in doubles and truncated, 0 under alpha 0.
TEST(PsdFileFormat, PlanesUnpremultiplyExactlyAsDoubleDivision)
{
    BitmapPtr bitmap = Bitmap::transparent({256, 256});
    for (int a = 0; a < 256; ++a) {
        uint8_t* p = bitmap->row(a);
        for (int c = 0; c < 256; ++c, p += 4) {
            p[0] = uint8_t(c);
            p[1] = uint8_t(255 - c);
            p[2] = uint8_t(c / 2);
            p[3] = uint8_t(a);
        }
    }
    QByteArray out(4, 'h');
    PsdFileFormat::appendImage(bitmap.get(), out, 2, true);
    ASSERT_EQ(out.size(), 4 + 4 * (65536 + 2));
    const auto expected = [](int c, int a) {
        if (a == 0) return 0;
        const double q = a / 255.0;
        const double v = c / q;
        return v >= 255.0 ? 255 : int(v);
    };
    const std::vector<uint8_t> bytes(out.begin(), out.end());
    const auto plane = [&](int p) { return bytes.data() + 4 + p * (65536 + 2); };
    for (int p = 0; p < 4; ++p) EXPECT_EQ(plane(p)[0] | plane(p)[1], 0);
    int mismatches = 0;
    for (int a = 0; a < 256; ++a) {
        for (int c = 0; c < 256; ++c) {
            const int i = 2 + a * 256 + c;
            mismatches += plane(0)[i] != a;
            mismatches += plane(1)[i] != expected(c, a);
            mismatches += plane(2)[i] != expected(255 - c, a);
            mismatches += plane(3)[i] != expected(c / 2, a);
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(plane(1)[2 + 33 * 256 + 33], 254);
    EXPECT_EQ(plane(1)[2 + 34 * 256 + 34], 255);
    EXPECT_EQ(plane(1)[2 + 255 * 256 + 255], 255);
    EXPECT_EQ(plane(1)[2 + 0 * 256 + 200], 0);
}

TEST(PsdFileFormat, PlanesWithoutSwizzleAreRedGreenBlueAlpha)
{
    BitmapPtr bitmap = solidBitmap(1, 1, {1, 2, 3, 255});
    QByteArray out;
    PsdFileFormat::appendImage(bitmap.get(), out, 0, false);
    EXPECT_TRUE(sameBytes(out, hexBytes("01 02 03 FF")));
    out.clear();
    PsdFileFormat::appendImage(bitmap.get(), out, 1, true);
    EXPECT_TRUE(sameBytes(out, hexBytes("00 FF 00 01 00 02 00 03")));
}

TEST(PsdFileFormat, TextBlockFollowsTheUnicodeNameAndCountsInExtraLength)
{
    TSImage root({10, 10});
    LayerPtr leaf = root.addLayer(solidBitmap(2, 2, {0, 0, 0, 255}), QStringLiteral("Text"), {1, 1});
    auto info = std::make_shared<TypeToolInfo>();
    info->setText(QStringLiteral("Hi"));
    leaf->setEditableText(*info);
    const ParsedPsd psd = parsePsd(writeAndKeep(root, QStringLiteral("text-block")));
    ASSERT_TRUE(psd.error.isEmpty()) << psd.error.toStdString();
    const ParsedRecord& r = psd.records.at(0);
    ASSERT_EQ(r.blocks.size(), 2u);
    EXPECT_EQ(r.blocks[0].first, "luni");
    EXPECT_EQ(r.blocks[1].first, "TySh");
    EXPECT_TRUE(sameBytes(r.blocks[1].second, info->data().mid(12)));
}

// "(" is escaped in the engine data, which makes the payload odd; the padded
// block keeps the layer information even.
TEST(PsdFileFormat, OddTextPayloadKeepsTheLayerSectionEven)
{
    TSImage root({10, 10});
    LayerPtr leaf = root.addLayer(solidBitmap(2, 2, {0, 0, 0, 255}), QStringLiteral("P"), {1, 1});
    auto info = std::make_shared<TypeToolInfo>();
    info->setText(QStringLiteral("("));
    leaf->setEditableText(*info);
    ASSERT_EQ(info->textData().size() % 2, 1);
    const ParsedPsd psd = parsePsd(writeAndKeep(root, QStringLiteral("odd-text-block")));
    ASSERT_TRUE(psd.error.isEmpty()) << psd.error.toStdString();
    EXPECT_EQ(psd.layerInfoLength % 2, 0u);
    EXPECT_EQ(psd.records.at(0).block("TySh").size(), info->textData().size() + 1);
}

// The layer count is a signed 16-bit field; one more layer than it holds is
// refused with a message, and nothing is appended.
TEST(PsdFileFormat, LayerCountBeyondTheFieldIsAnError)
{
    for (const int leaves : {32767, 32768}) {
        SCOPED_TRACE(leaves);
        TSImage root({1, 1});
        for (int i = 0; i < leaves; ++i) root.addLayer(solidBitmap(1, 1, {0, 0, 0, 255}), QString(), {0, 0});
        QByteArray out("keep");
        const Status written = PsdFileFormat::write(root, out);
        if (leaves == 32767) {
            EXPECT_TRUE(written.ok());
            EXPECT_EQ(u16At(out, 4 + 42), 0x8001);
        } else {
            ASSERT_FALSE(written.ok());
            EXPECT_TRUE(written.error().is(Error::DocumentTooLarge));
            EXPECT_TRUE(written.message().contains(QStringLiteral("32768"))) << written.message().toStdString();
            EXPECT_EQ(out, "keep");
        }
    }
}

TEST(PsdFileFormat, MissingBitmapIsAnInternalInconsistency)
{
    QByteArray out;
    try {
        PsdFileFormat::appendImage(nullptr, out, 2, true);
        FAIL() << "no exception";
    } catch (const InternalInconsistency& e) {
        EXPECT_STREQ(e.what(), "Invalid parameter not satisfying: image");
    }
}

TEST(PsdFileFormat, ChannelSize)
{
    EXPECT_EQ(PsdFileFormat::channelSizeFor(nullptr), 2);
    EXPECT_EQ(PsdFileFormat::channelSizeFor(solidBitmap(3, 2, {}).get()), 8);
}

} // namespace
