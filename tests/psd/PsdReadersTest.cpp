// Documents written by PsdFileFormat, read back with psd-tools, ag-psd (strict
// mode) and ImageMagick and compared with the tree that was written.
#include "psd/PsdFileFormat.h"
#include "ReaderFixtures.h"
#include "TestDocuments.h"
#include "ThirdPartyReaders.h"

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
    std::vector<ExpectedLayer> children;
};

std::vector<ExpectedLayer> expectedLayers(const TSLayerGroup& group)
{
    std::vector<ExpectedLayer> layers;
    for (const LayerPtr& child : *group.children()) {
        if (!PsdFileFormat::isWritten(*child)) continue;
        ExpectedLayer e;
        e.name = child->name().left(PsdFileFormat::maxNameLength);
        e.group = child->isGroup();
        e.opacity = int(child->opacity() * 255.0f);
        if (e.group) {
            e.children = expectedLayers(static_cast<const TSLayerGroup&>(*child));
        } else {
            const Rect r = child->contentRect();
            e.left = int(r.x), e.top = int(r.y), e.right = int(r.x + r.width), e.bottom = int(r.y + r.height);
            e.text = textRecordOf(*child);
        }
        layers.push_back(std::move(e));
    }
    return layers;
}

int countLeaves(const std::vector<ExpectedLayer>& layers)
{
    int n = 0;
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
    ASSERT_EQ(actual.size(), expected.size()) << QJsonDocument(actual).toJson().toStdString();
    for (qsizetype i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i].toDouble(), expected[i].toDouble(), tolerance) << "index " << i;
}

void comparePsdToolsText(const QJsonObject& t, const TypeToolInfo& info)
{
    const Rect b = info.bounds();
    const TextColor c = info.color();
    EXPECT_EQ(t["text"].toString(), info.text());
    EXPECT_EQ(t["engineText"].toString(), info.text() + QLatin1Char('\r'));
    EXPECT_EQ(t["font"].toString(), info.fontName());
    EXPECT_NEAR(t["fontSize"].toDouble(), info.fontSize(), 1e-6);
    EXPECT_NEAR(t["leading"].toDouble(), info.lineHeight(), 1e-6);
    expectNear(t["fillColor"].toArray(), numbers({c.alpha, c.red, c.green, c.blue}), 1e-6);
    expectNear(t["runLength"].toArray(), numbers({double(info.text().size() + 1)}), 0);
    expectNear(t["transform"].toArray(), numbers({1, 0, 0, 1, b.x, b.y}), 0);
    const bool box = b.width > 0 || b.height > 0;
    EXPECT_EQ(t["shapeType"].toInt(), box ? 1 : 0);
    if (box) expectNear(t["boxBounds"].toArray(), numbers({0, 0, b.width, b.height}), 1e-6);
}

void comparePsdTools(const QJsonArray& actual, const std::vector<ExpectedLayer>& expected, const QString& path)
{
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
            comparePsdTools(a["children"].toArray(), e.children, here);
            continue;
        }
        EXPECT_EQ(a["kind"].toString(), e.text ? QStringLiteral("type") : QStringLiteral("pixel"));
        expectNear(a["bbox"].toArray(), numbers({double(e.left), double(e.top), double(e.right), double(e.bottom)}), 0);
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
        EXPECT_NEAR(a["opacity"].toDouble(), e.opacity / 255.0, 1e-3);
        EXPECT_FALSE(a["hidden"].toBool());
        EXPECT_EQ(a.contains("children"), e.group);
        if (e.group) {
            compareAgPsd(a["children"].toArray(), e.children, here);
            continue;
        }
        EXPECT_EQ((std::array{a["left"].toInt(), a["top"].toInt(), a["right"].toInt(), a["bottom"].toInt()}),
                  (std::array{e.left, e.top, e.right, e.bottom}));
        EXPECT_EQ(a.contains("text"), bool(e.text));
        if (e.text) compareAgPsdText(a["text"].toObject(), *e.text);
    }
}

// One document per fixture, written once per test process.
struct Written {
    ImagePtr root;
    QString path;
    std::vector<ExpectedLayer> layers;
};

Written writeFixture(const ReaderFixture& fixture)
{
    Written w{fixture.build(), keptPath(QLatin1String("readers-") + QLatin1String(fixture.name)), {}};
    writeAndKeep(*w.root, QLatin1String("readers-") + QLatin1String(fixture.name));
    w.layers = expectedLayers(*w.root);
    if (w.layers.empty()) {
        ExpectedLayer blank;
        blank.right = int(w.root->width());
        blank.bottom = int(w.root->height());
        w.layers.push_back(blank);
    }
    return w;
}

class PsdReaders : public ::testing::TestWithParam<ReaderFixture> {};

TEST_P(PsdReaders, PsdToolsFindsTheTreeTextAndComposite)
{
    const Written w = writeFixture(GetParam());
    const int tolerance = GetParam().compositeTolerance;
    const ReaderResult result = readWithPsdTools(w.path, tolerance >= 0);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    const QJsonObject& r = result.report;
    EXPECT_EQ(r["width"].toInt(), w.root->width());
    EXPECT_EQ(r["height"].toInt(), w.root->height());
    EXPECT_EQ(r["channels"].toInt(), 4);
    EXPECT_EQ(r["depth"].toInt(), 8);
    EXPECT_EQ(r["colorMode"].toInt(), 3);
    comparePsdTools(r["layers"].toArray(), w.layers, QString());
    if (tolerance >= 0) {
        EXPECT_LE(r["compositeMaxDiff"].toInt(100), tolerance);
        EXPECT_LE(std::abs(r["compositeMeanDiff"].toDouble(100)), 0.5);
    }
}

TEST_P(PsdReaders, AgPsdStrictFindsTheTreeAndText)
{
    const Written w = writeFixture(GetParam());
    const ReaderResult result = readWithAgPsd(w.path);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.report["width"].toInt(), w.root->width());
    EXPECT_EQ(result.report["height"].toInt(), w.root->height());
    EXPECT_EQ(result.report["bitsPerChannel"].toInt(), 8);
    compareAgPsd(result.report["layers"].toArray(), w.layers, QString());
}

// ImageMagick lists the merged image and then one image per pixel layer, and
// decodes the merged image to exactly the composite that was written.
TEST_P(PsdReaders, ImageMagickReadsLayersAndMergedImage)
{
    const Written w = writeFixture(GetParam());
    const IdentifyResult identified = identifyWithImageMagick(w.path);
    ASSERT_TRUE(identified.error.isEmpty()) << identified.error.toStdString();
    ASSERT_FALSE(identified.frames.isEmpty());
    EXPECT_TRUE(identified.frames[0].startsWith(QStringLiteral("%1x%2+0+0").arg(w.root->width()).arg(w.root->height())))
        << identified.frames[0].toStdString();
    EXPECT_EQ(identified.frames.size(), 1 + countLeaves(w.layers)) << identified.frames.join('\n').toStdString();

    QString error;
    const QByteArray merged = mergedImageWithImageMagick(w.path, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const BitmapPtr composite = w.root->compositedImage();
    const QByteArray expected(reinterpret_cast<const char*>(composite->bitmapData()), qsizetype(composite->bytesPerPlane()));
    EXPECT_TRUE(merged == expected) << "ImageMagick's merged image differs from the written composite";
}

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
};

INSTANTIATE_TEST_SUITE_P(Documents, PsdReaders, ::testing::ValuesIn(fixtures),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
