// Golden files: whole byte images of fixed records, compared byte for byte
// with a first-difference report in hex. To accept a deliberate change, run
// the test once with TESSARY_ACCEPT_GOLDEN=1 in the environment, which
// rewrites the files under tests/psd/golden, and review the diff before
// committing it.
#include "ByteComparison.h"
#include "psd/TypeToolInfo.h"
#include "psd/VectorShapeInfo.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

struct GoldenCase {
    const char* name;
    std::function<QByteArray()> bytes;
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

TypeToolInfo abcRecord(Rect bounds)
{
    TypeToolInfo info;
    info.setText(QStringLiteral("abc"));
    info.setBounds(bounds);
    return info;
}

// A 40 by 30 box at (10, 20) with every kind of corner: square, round,
// elliptical and one that is rounded on one axis only (square).
LayerShape cornersShape(double borderWidth)
{
    LayerShape shape;
    shape.box = {10, 20, 40, 30};
    shape.radii = {CornerRadius{0, 0}, {6, 6}, {10, 5}, {0, 4}};
    shape.fill = {1, 0.8, 0.2, 1};
    shape.borderWidth = borderWidth;
    shape.borderColor = {0.1, 0.2, 0.3, 1};
    return shape;
}

// The corners' box filled with a three-stop linear gradient at 30°, or a
// radial one.
LayerShape gradientShape(LayerGradient::Kind kind)
{
    LayerShape shape = cornersShape(0);
    shape.gradient = LayerGradient{kind, kind == LayerGradient::Kind::Linear ? 30.0 : 0.0, 42,
                                   {{{1, 0, 0, 1}, 0}, {{0, 1, 0, 1}, 0.25}, {{0, 0, 1, 1}, 1}}};
    return shape;
}

class GoldenFiles : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenFiles, MatchByteForByte)
{
    const QString path = QStringLiteral(TESSARY_GOLDEN_DIR "/") + QLatin1String(GetParam().name) + QStringLiteral(".bin");
    const QByteArray actual = GetParam().bytes();
    QFile file(path);
    if (qEnvironmentVariableIntValue("TESSARY_ACCEPT_GOLDEN") == 1) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(actual);
        GTEST_SKIP() << "accepted a new " << path.toStdString();
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "missing golden file " << path.toStdString();
    EXPECT_TRUE(sameBytes(actual, file.readAll())) << "golden file " << path.toStdString();
}

const GoldenCase goldenCases[] = {
    {"engine-data-point", [] { return abcRecord({}).textRawData(); }},
    {"engine-data-box", [] { return abcRecord({0, 0, 100, 40}).textRawData(); }},
    {"type-tool-block", [] { return abcRecord({10, 20, 0, 0}).data(); }},
    {"shape-blocks", [] { return VectorShapeInfo(cornersShape(0), {200, 100}).data(); }},
    {"shape-blocks-border", [] { return VectorShapeInfo(cornersShape(2.5), {200, 100}).data(); }},
    {"shape-blocks-linear-gradient", [] { return VectorShapeInfo(gradientShape(LayerGradient::Kind::Linear), {200, 100}).data(); }},
    {"shape-blocks-radial-gradient", [] { return VectorShapeInfo(gradientShape(LayerGradient::Kind::Radial), {200, 100}).data(); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, GoldenFiles, ::testing::ValuesIn(goldenCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
