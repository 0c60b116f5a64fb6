// A document of artboards (one page at several widths) read back with
// psd-tools, ag-psd (strict mode) and ImageMagick: each reader sees each
// artboard at its place, with its layers moved there.
#include "model/Artboards.h"
#include "TestDocuments.h"
#include "ThirdPartyReaders.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

// A board of the given size: a background leaf and a group holding a leaf.
ImagePtr board(int width, int height, uint32_t seed)
{
    // Each board is its own document: a full-size background leaf at the origin and a group
    // "content" holding a 10 × 12 pattern leaf at (5, 6); seed varies the pattern.
    auto image = std::make_shared<TSImage>(Size{double(width), double(height)});
    image->addLayer(solidBitmap(width, height, {200, 220, 240, 255}), QStringLiteral("background"), {0, 0});
    auto group = image->addGroup(QStringLiteral("content"));
    group->addLayer(patternBitmap(10, 12, seed, 255), QStringLiteral("box"), {5, 6});
    return image;
}

// Gives where each board should land in the written file: left and right edges and bottom, with
// the top always 0. The first name shows ∞ because it is made with the flag set. Boards are 100
// pixels apart: 40 + 100 = 140 and 200 + 100 = 300.
struct Place {
    QString name;
    int left, right, bottom;
};

// 40 x 90, 60 x 50 and 80 x 70, 100 pixels apart.
const Place places[] = {
    {QStringLiteral("40 \u00d7 \u221e"), 0, 40, 90},
    {QStringLiteral("60 \u00d7 50"), 140, 200, 50},
    {QStringLiteral("80 \u00d7 70"), 300, 380, 70},
};

struct Written {
    ImagePtr document;
    QString path;
};

// Writes the three boards and keeps the file; the packed and raw variants use different names so
// both stay on disk.
Written writeArtboards(bool compress)
{
    // Artboards::name(40, 768, true) gives "40 × ∞", ignoring the 768.
    const ImagePtr document = Artboards::document({
        {Artboards::name(40, 768, true), board(40, 90, 1)},
        {Artboards::name(60, 50, false), board(60, 50, 2)},
        {Artboards::name(80, 70, false), board(80, 70, 3)},
    });
    const QString name = compress ? QStringLiteral("artboards-packed") : QStringLiteral("artboards");
    PsdWriteOptions options;
    options.compress = compress;
    writeAndKeep(*document, name, options);
    return {document, keptPath(name)};
}

// With the flag set the height is replaced by ∞.
TEST(Artboards, NamesTellTheWidthAndHeight)
{
    EXPECT_EQ(Artboards::name(375, 768, true), QStringLiteral("375 \u00d7 \u221e"));
    EXPECT_EQ(Artboards::name(375, 768, false), QStringLiteral("375 \u00d7 768"));
}

// Boards sit side by side: width 300 + 80 = 380, and the height is that of the tallest board, 90.
TEST(Artboards, SideBySideAsTallAsTheTallest)
{
    const Written w = writeArtboards(false);
    EXPECT_EQ(w.document->width(), 380);
    EXPECT_EQ(w.document->height(), 90);
    ASSERT_EQ(w.document->children()->size(), 3u);
}

// The parameter is the compress flag; instances are named "Packed" and "Raw".
class ArtboardReaders : public testing::TestWithParam<bool> {};

// psd-tools reports bboxes as [left, top, right, bottom] in document coordinates. The background
// spans the board, and the box moves with it, from left + 5 to left + 15 and from 6 to 18.
TEST_P(ArtboardReaders, PsdToolsSeesArtboards)
{
    const Written w = writeArtboards(GetParam());
    const ReaderResult result = readWithPsdTools(w.path, false);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.report["width"].toInt(), 380);
    EXPECT_EQ(result.report["height"].toInt(), 90);
    const QJsonArray layers = result.report["layers"].toArray();
    ASSERT_EQ(layers.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject layer = layers[i].toObject();
        const Place& place = places[i];
        SCOPED_TRACE(place.name.toStdString());
        EXPECT_EQ(layer["kind"].toString(), QStringLiteral("artboard"));
        EXPECT_EQ(layer["name"].toString(), place.name);
        EXPECT_EQ(layer["bbox"].toArray(), (QJsonArray{place.left, 0, place.right, place.bottom}));
        const QJsonArray children = layer["children"].toArray();
        ASSERT_EQ(children.size(), 2);
        EXPECT_EQ(children[0].toObject()["bbox"].toArray(), (QJsonArray{place.left, 0, place.right, place.bottom}));
        const QJsonArray inner = children[1].toObject()["children"].toArray();
        ASSERT_EQ(inner.size(), 1);
        EXPECT_EQ(inner[0].toObject()["bbox"].toArray(), (QJsonArray{place.left + 5, 6, place.left + 15, 18}));
    }
}

// ag-psd must find an artboard record on each top-level layer, with the board's rect, an empty
// preset name and background type 1.
TEST_P(ArtboardReaders, AgPsdSeesArtboards)
{
    const Written w = writeArtboards(GetParam());
    const ReaderResult result = readWithAgPsd(w.path);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    const QJsonArray layers = result.report["layers"].toArray();
    ASSERT_EQ(layers.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject layer = layers[i].toObject();
        const Place& place = places[i];
        SCOPED_TRACE(place.name.toStdString());
        EXPECT_EQ(layer["name"].toString(), place.name);
        const QJsonObject artboard = layer["artboard"].toObject();
        ASSERT_FALSE(artboard.isEmpty()) << "no artboard";
        const QJsonObject rect = artboard["rect"].toObject();
        // toInt(-1) makes a missing edge fail instead of reading as 0.
        EXPECT_EQ(rect["left"].toInt(-1), place.left);
        EXPECT_EQ(rect["top"].toInt(-1), 0);
        EXPECT_EQ(rect["right"].toInt(-1), place.right);
        EXPECT_EQ(rect["bottom"].toInt(-1), place.bottom);
        // The default "missing" tells a missing key apart from an empty name.
        EXPECT_EQ(artboard["presetName"].toString(QStringLiteral("missing")), QString());
        EXPECT_EQ(artboard["backgroundType"].toInt(), 1);
        const QJsonArray children = layer["children"].toArray();
        ASSERT_EQ(children.size(), 2);
        EXPECT_EQ(children[0].toObject()["left"].toInt(-1), place.left);
        EXPECT_EQ(children[0].toObject()["right"].toInt(-1), place.right);
    }
}

// The merged image and one frame per pixel layer: six.
TEST_P(ArtboardReaders, ImageMagickStillOpensTheDocument)
{
    // Seven frames in all; the first must be the whole 380 × 90 merged image, and its bytes must
    // equal the model's composite exactly.
    const Written w = writeArtboards(GetParam());
    const IdentifyResult identified = identifyWithImageMagick(w.path);
    ASSERT_TRUE(identified.error.isEmpty()) << identified.error.toStdString();
    ASSERT_EQ(identified.frames.size(), 7) << identified.frames.join('\n').toStdString();
    EXPECT_TRUE(identified.frames[0].startsWith(QStringLiteral("380x90+0+0"))) << identified.frames[0].toStdString();
    QString error;
    const QByteArray merged = mergedImageWithImageMagick(w.path, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const BitmapPtr composite = w.document->compositedImage();
    EXPECT_TRUE(merged == QByteArray(reinterpret_cast<const char*>(composite->bitmapData()), qsizetype(composite->bytesPerPlane())));
}

INSTANTIATE_TEST_SUITE_P(Documents, ArtboardReaders, testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Packed" : "Raw"); });

} // namespace
