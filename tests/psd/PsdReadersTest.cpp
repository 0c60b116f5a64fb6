// Documents written by PsdFileFormat, raw and run-length coded, read back
// with psd-tools, ag-psd (strict mode) and ImageMagick and compared with the
// tree that was written, down to every layer's decoded pixels.
#include "psd/PackedSize.h"
#include "psd/PsdFileFormat.h"
#include "psd/PsdPlanes.h"
#include "ReaderFixtures.h"
#include "TestDocuments.h"
#include "ThirdPartyReaders.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// What every reader should find for one layer, taken from the tree as the
// writer puts it into the file (names cut, layers without pixels left out,
// one blank layer in a document without any).
struct ExpectedLayer {
    QString name;
    bool group = false;
    int opacity = 255;
    int left = 0, top = 0, right = 0, bottom = 0;
    std::shared_ptr<const TypeToolInfo> text;
    QString pixels; // SHA-1 of the leaf's un-premultiplied RGBA bytes, as the readers report it
    bool packsWell = false; // packed whatever the options (PackedSize)
    std::vector<ExpectedLayer> children;
};

// SHA-1 in hex of the bitmap's pixels as the file holds them: un-premultiplied
// RGBA, interleaved, rows from the top.
QString pixelDigest(const Bitmap& bitmap)
{
    // Sample count of the bitmap; both buffers hold four bytes per pixel.
    const auto pixels = qsizetype(bitmap.width() * bitmap.height());
    QByteArray planes(4 * pixels, Qt::Uninitialized);
    // `planes` is planar, one whole channel after another: red for every pixel, then green, blue
    // and alpha.
    PsdPlanes::fill(bitmap, planes.data(), 0, false);
    QByteArray rgba(4 * pixels, Qt::Uninitialized);
    // Interleaves the planes into pixels: for a 2 by 1 bitmap, R0 R1 G0 G1 B0 B1 A0 A1 becomes R0
    // G0 B0 A0 R1 G1 B1 A1.
    for (qsizetype i = 0; i < pixels; ++i)
        for (qsizetype c = 0; c < 4; ++c) rgba[4 * i + c] = planes[c * pixels + i];
    return QString::fromLatin1(QCryptographicHash::hash(rgba, QCryptographicHash::Sha1).toHex());
}

std::vector<ExpectedLayer> expectedLayers(const TSLayerGroup& group)
{
    std::vector<ExpectedLayer> layers;
    for (const LayerPtr& child : *group.children()) {
        // Layers for which `isWritten` is false are not in the file, so no reader is expected to
        // list them.
        if (!PsdFileFormat::isWritten(*child)) continue;
        ExpectedLayer e;
        e.name = child->name().left(PsdFileFormat::maxNameLength);
        e.group = child->isGroup();
        // The conversion truncates: opacity 0.33 gives 84.
        e.opacity = int(child->opacity() * 255.0f);
        if (e.group) {
            // Groups carry no bounds or pixels of their own; only their children are compared.
            e.children = expectedLayers(static_cast<const TSLayerGroup&>(*child));
        } else {
            const Rect r = child->contentRect();
            e.left = int(r.x), e.top = int(r.y), e.right = int(r.x + r.width), e.bottom = int(r.y + r.height);
            e.text = textRecordOf(*child);
            e.pixels = pixelDigest(*child->image());
            // A leaf for which `packsWell` is true is expected to be packed even in a raw
            // document; see `comparePsdTools`.
            e.packsWell = PackedSize::packsWell(*child->image());
        }
        layers.push_back(std::move(e));
    }
    return layers;
}

int countLeaves(const std::vector<ExpectedLayer>& layers)
{
    int n = 0;
    // Groups count only through their leaves. A group holding two leaves, beside one more leaf,
    // counts 3. ImageMagick lists one frame per leaf.
    for (const ExpectedLayer& e : layers) n += e.group ? countLeaves(e.children) : 1;
    return n;
}

QJsonArray numbers(std::initializer_list<double> values)
{
    QJsonArray array;
    for (double v : values) array.append(v);
    return array;
}

void expectNear(const QJsonArray& actual, const QJsonArray& expected, double tolerance)
{
    // Checking sizes first keeps the loop from indexing past either array; a mismatch ends the
    // comparison and prints the actual array.
    ASSERT_EQ(actual.size(), expected.size()) << QJsonDocument(actual).toJson().toStdString();
    for (qsizetype i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i].toDouble(), expected[i].toDouble(), tolerance) << "index " << i;
}

void comparePsdToolsText(const QJsonObject& t, const TypeToolInfo& info)
{
    const Rect b = info.bounds();
    const TextColor c = info.color();
    EXPECT_EQ(t["text"].toString(), info.text());
    // The engine text carries the trailing carriage return, so the single style run spans text
    // length + 1 UTF-16 units, as checked for `runLength` below.
    EXPECT_EQ(t["engineText"].toString(), info.text() + QLatin1Char('\r'));
    EXPECT_EQ(t["font"].toString(), info.fontName());
    EXPECT_NEAR(t["fontSize"].toDouble(), info.fontSize(), 1e-6);
    EXPECT_NEAR(t["leading"].toDouble(), info.lineHeight(), 1e-6);
    // psd-tools reports the fill colour alpha first.
    expectNear(t["fillColor"].toArray(), numbers({c.alpha, c.red, c.green, c.blue}), 1e-6);
    expectNear(t["runLength"].toArray(), numbers({double(info.text().size() + 1)}), 0);
    // The transform is expected to be identity scale plus a translation to the bounds' origin.
    expectNear(t["transform"].toArray(), numbers({1, 0, 0, 1, b.x, b.y}), 0);
    // A bounds rectangle with any positive extent marks box text (shape type 1) with box bounds
    // relative to its origin; otherwise point text (shape type 0) and no box bounds.
    const bool box = b.width > 0 || b.height > 0;
    EXPECT_EQ(t["shapeType"].toInt(), box ? 1 : 0);
    if (box) expectNear(t["boxBounds"].toArray(), numbers({0, 0, b.width, b.height}), 1e-6);
}

void comparePsdTools(const QJsonArray& actual, const std::vector<ExpectedLayer>& expected, int compression,
                     const QString& path)
{
    // Walks the expected tree and the report together, level by level; `path` builds a
    // slash-separated trace so that a failure names the layer.
    ASSERT_EQ(actual.size(), qsizetype(expected.size())) << "under " << path.toStdString();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ExpectedLayer& e = expected[i];
        const QJsonObject a = actual[qsizetype(i)].toObject();
        const QString here = path + QLatin1Char('/') + e.name;
        SCOPED_TRACE(here.toStdString());
        EXPECT_EQ(a["name"].toString(), e.name);
        EXPECT_EQ(a["opacity"].toInt(), e.opacity);
        EXPECT_TRUE(a["visible"].toBool());
        if (e.group) {
            EXPECT_EQ(a["kind"].toString(), QStringLiteral("group"));
            comparePsdTools(a["children"].toArray(), e.children, compression, here);
            continue;
        }
        EXPECT_EQ(a["kind"].toString(), e.text ? QStringLiteral("type") : QStringLiteral("pixel"));
        expectNear(a["bbox"].toArray(), numbers({double(e.left), double(e.top), double(e.right), double(e.bottom)}), 0);
        EXPECT_EQ(a["pixels"].toString(), e.pixels);
        // A leaf that packs well is expected under PackBits whatever the document's option;
        // otherwise each of the four channels has the document's code, 0 raw or 1 run-length.
        const double code = e.packsWell ? PsdFileFormat::packBitsCompression : compression;
        expectNear(a["compression"].toArray(), numbers({code, code, code, code}), 0);
        if (e.text) comparePsdToolsText(a["textLayer"].toObject(), *e.text);
    }
}

void compareAgPsdText(const QJsonObject& t, const TypeToolInfo& info)
{
    const TextColor c = info.color();
    // ag-psd hands paragraph breaks out as line feeds.
    EXPECT_EQ(t["text"].toString(), QString(info.text()).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    EXPECT_EQ(t["font"].toString(), info.fontName());
    EXPECT_NEAR(t["fontSize"].toDouble(), info.fontSize(), 1e-6);
    const QJsonObject fill = t["fillColor"].toObject();
    EXPECT_NEAR(fill["r"].toDouble(), c.red * 255, 1e-6);
    EXPECT_NEAR(fill["g"].toDouble(), c.green * 255, 1e-6);
    EXPECT_NEAR(fill["b"].toDouble(), c.blue * 255, 1e-6);
    const Rect b = info.bounds();
    expectNear(t["transform"].toArray(), numbers({1, 0, 0, 1, b.x, b.y}), 0);
}

void compareAgPsd(const QJsonArray& actual, const std::vector<ExpectedLayer>& expected, const QString& path)
{
    ASSERT_EQ(actual.size(), qsizetype(expected.size())) << "under " << path.toStdString();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ExpectedLayer& e = expected[i];
        const QJsonObject a = actual[qsizetype(i)].toObject();
        const QString here = path + QLatin1Char('/') + e.name;
        SCOPED_TRACE(here.toStdString());
        EXPECT_EQ(a["name"].toString(), e.name);
        // ag-psd reports opacity as a fraction. The 1e-3 tolerance is below one byte step (1/255 ≈
        // 0.0039), so an off-by-one opacity byte still fails.
        EXPECT_NEAR(a["opacity"].toDouble(), e.opacity / 255.0, 1e-3);
        EXPECT_FALSE(a["hidden"].toBool());
        // ag-psd marks a group only by the presence of `children`.
        EXPECT_EQ(a.contains("children"), e.group);
        if (e.group) {
            compareAgPsd(a["children"].toArray(), e.children, here);
            continue;
        }
        // Comparing the four edges as arrays prints all of them when any one differs.
        EXPECT_EQ((std::array{a["left"].toInt(), a["top"].toInt(), a["right"].toInt(), a["bottom"].toInt()}),
                  (std::array{e.left, e.top, e.right, e.bottom}));
        EXPECT_EQ(a["pixels"].toString(), e.pixels);
        EXPECT_EQ(a.contains("text"), bool(e.text));
        if (e.text) compareAgPsdText(a["text"].toObject(), *e.text);
    }
}

// One document per fixture and layout.
struct Written {
    ImagePtr root;
    QString path;
    std::vector<ExpectedLayer> layers;
    QString merged; // SHA-1 of the merged image's RGBA bytes
};

// A fixture, written raw or with run-length coded channels.
using ReaderCase = std::tuple<ReaderFixture, bool>;

Written writeFixture(const ReaderCase& c)
{
    // The case's flag chooses a run-length coded or raw document.
    const auto& [fixture, compress] = c;
    // Gives names such as "readers-Medium-packed", so that raw and packed files of a fixture are
    // kept side by side.
    const QString name = QLatin1String("readers-") + QLatin1String(fixture.name) + (compress ? QStringLiteral("-packed") : QString());
    Written w{fixture.build(), keptPath(name), {}, {}};
    writeAndKeep(*w.root, name, {.compress = compress});
    w.layers = expectedLayers(*w.root);
    // When the tree yields no layers, the file holds one transparent layer the size of the
    // document. For a 7 by 5 document that is bounds (0, 0, 7, 5) with the digest of a 7 by 5
    // transparent bitmap.
    if (w.layers.empty()) {
        ExpectedLayer blank;
        blank.right = int(w.root->width());
        blank.bottom = int(w.root->height());
        blank.pixels = pixelDigest(*Bitmap::transparent({double(w.root->width()), double(w.root->height())}));
        w.layers.push_back(blank);
    }
    // The merged image is expected to be the root's composite, byte for byte after
    // un-premultiplying.
    w.merged = pixelDigest(*w.root->compositedImage());
    return w;
}

class PsdReaders : public ::testing::TestWithParam<ReaderCase> {
protected:
    const ReaderFixture& fixture() const { return std::get<0>(GetParam()); }
};

TEST_P(PsdReaders, PsdToolsFindsTheTreeTextPixelsAndComposite)
{
    const Written w = writeFixture(GetParam());
    const int tolerance = fixture().compositeTolerance;
    // psd-tools is asked to composite the layers only for fixtures with a non-negative tolerance;
    // "Large" (-1) skips it.
    const ReaderResult result = readWithPsdTools(w.path, tolerance >= 0);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    const QJsonObject& r = result.report;
    EXPECT_EQ(r["width"].toInt(), w.root->width());
    EXPECT_EQ(r["height"].toInt(), w.root->height());
    EXPECT_EQ(r["channels"].toInt(), 4);
    EXPECT_EQ(r["depth"].toInt(), 8);
    // Color mode 3 is RGB in the PSD format; four channels are red, green, blue and alpha.
    EXPECT_EQ(r["colorMode"].toInt(), 3);
    const int compression = std::get<1>(GetParam()) ? 1 : 0;
    // The default of -1 makes a missing field fail instead of reading as raw (0).
    EXPECT_EQ(r["compression"].toInt(-1), compression);
    comparePsdTools(r["layers"].toArray(), w.layers, compression, QString());
    EXPECT_EQ(r["merged"].toString(), w.merged);
    if (tolerance >= 0) {
        // Defaults of 100 make missing fields fail. The composite of the layers may differ per
        // sample by up to the fixture's tolerance, but on average by at most half a level.
        EXPECT_LE(r["compositeMaxDiff"].toInt(100), tolerance);
        EXPECT_LE(std::abs(r["compositeMeanDiff"].toDouble(100)), 0.5);
    }
}

TEST_P(PsdReaders, AgPsdStrictFindsTheTreeTextAndPixels)
{
    const Written w = writeFixture(GetParam());
    const ReaderResult result = readWithAgPsd(w.path);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.report["width"].toInt(), w.root->width());
    EXPECT_EQ(result.report["height"].toInt(), w.root->height());
    EXPECT_EQ(result.report["bitsPerChannel"].toInt(), 8);
    compareAgPsd(result.report["layers"].toArray(), w.layers, QString());
    EXPECT_EQ(result.report["merged"].toString(), w.merged);
}

// ImageMagick lists the merged image and then one image per pixel layer, and
// decodes the merged image to exactly the composite that was written.
TEST_P(PsdReaders, ImageMagickReadsLayersAndMergedImage)
{
    const Written w = writeFixture(GetParam());
    const IdentifyResult identified = identifyWithImageMagick(w.path);
    ASSERT_TRUE(identified.error.isEmpty()) << identified.error.toStdString();
    ASSERT_FALSE(identified.frames.isEmpty());
    // The first frame is the merged image, so its geometry must be the full document at the
    // origin.
    EXPECT_TRUE(identified.frames[0].startsWith(QStringLiteral("%1x%2+0+0").arg(w.root->width()).arg(w.root->height())))
        << identified.frames[0].toStdString();
    EXPECT_EQ(identified.frames.size(), 1 + countLeaves(w.layers)) << identified.frames.join('\n').toStdString();

    QString error;
    const QByteArray merged = mergedImageWithImageMagick(w.path, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const BitmapPtr composite = w.root->compositedImage();
    const QByteArray expected(reinterpret_cast<const char*>(composite->bitmapData()), qsizetype(composite->bytesPerPlane()));
    // An exact match is required, unlike psd-tools' own composite, which has a tolerance.
    EXPECT_TRUE(merged == expected) << "ImageMagick's merged image differs from the written composite";
}

// The third field is the composite tolerance; -1 turns psd-tools' composite off, because
// compositing is slow for "Large".
const ReaderFixture fixtures[] = {
    {"TwoByOne", twoByOneDocument, 0},
    {"NestedGroups", nestedGroupsDocument, 2},
    {"Empty", emptyDocument, 0},
    {"TextLayers", textLayersDocument, 2},
    {"OddTextBlock", oddTextBlockDocument, 0},
    {"LayerNames", layerNamesDocument, 0},
    // Up to fifteen translucent layers over one pixel: each stored colour is
    // truncated when un-premultiplied and each opacity byte truncated, while
    // the merged image rounds, so a few samples drift by 3.
    {"Medium", [] { return largeDocument(600, 900, 60); }, 3},
    {"Large", [] { return largeDocument(2000, 3000, 300); }, -1},
    // Taller than a version 1 document: the large format, a layer at its foot.
    {"Tall", [] {
         ImagePtr root = largeDocument(60, 30010, 12);
         // The leaf spans rows 29990 to 30010, so its last row is the document's last row, beyond
         // the 30000-row limit of a version 1 document.
         root->addLayer(patternBitmap(30, 20, 99), QStringLiteral("Foot"), {10, 29990});
         return root;
     }, 3},
};

INSTANTIATE_TEST_SUITE_P(Documents, PsdReaders, ::testing::Combine(::testing::ValuesIn(fixtures), ::testing::Bool()),
                         [](const auto& info) {
                             // Gives test names such as "Tall" and "TallPacked".
                             return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Packed" : "");
                         });

} // namespace
