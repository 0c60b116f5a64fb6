// Compositing the browser does beyond painting in tree order: blend modes,
// isolation, backdrop filters, ink far outside the line box, paint phases
// (backgrounds, then floats, then inline content) and depth in 3D. Each
// fixture's psd-tools composite must match Chromium's rendering; blend modes
// are read back with ag-psd and psd-tools.
#include "CaptureHarness.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <map>

namespace {

struct CompositingCase {
    const char* fixture;
    bool oneAtATime;
    int width = 1024; // the window, in CSS pixels
    int height = 768;
};

void PrintTo(const CompositingCase& c, std::ostream* os) { *os << c.fixture << (c.oneAtATime ? " one at a time" : ""); }

class Compositing : public testing::TestWithParam<CompositingCase> {};

TEST_P(Compositing, CompositeMatchesTheBrowsersRendering)
{
    const CompositingCase& c = GetParam();
    CaptureSettings settings;
    settings.oneAtATime = c.oneAtATime;
    settings.width = c.width;
    settings.height = c.height;
    const QString name = QString::fromLatin1(c.fixture);
    const CaptureResult capture = captureFixture(name, settings);
    ASSERT_FALSE(capture.error) << capture.error->debugDescription().toStdString();
    ASSERT_FALSE(capture.psdPath.isEmpty());
    const Likeness likeness = likenessToReference(capture, name, settings);
    const double within = likeness.within2;
    RecordProperty("within2", QString::number(within * 100, 'f', 3).toStdString());
    EXPECT_GE(within, 0.995) << c.fixture << ": " << QJsonDocument(likeness.comparison).toJson(QJsonDocument::Compact).toStdString()
                             << " (differences in " << likeness.diffPng.toStdString() << ")";

    // Our merged image is what psd-tools makes of the layers (psd-tools'
    // saturation differs from the W3C formula on mixed colours, as on
    // anti-aliased edges).
    const QJsonObject read = runReader(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(TESSARY_READERS_DIR "/psd_tools_read.py"), capture.psdPath, QStringLiteral("--composite")});
    EXPECT_GE(read.value("compositeWithin2").toDouble(), 0.9995) << c.fixture;
    EXPECT_LE(std::abs(read.value("compositeMeanDiff").toDouble(100)), 0.05) << c.fixture;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Compositing,
    testing::Values(CompositingCase{"blend-modes.html", false}, CompositingCase{"isolation.html", false},
                    CompositingCase{"blend-on-canvas.html", false}, CompositingCase{"backdrop-filter.html", false},
                    CompositingCase{"backdrop-filter.html", true}, CompositingCase{"backdrop-only.html", false},
                    CompositingCase{"letter-spacing.html", false, 300, 200},
                    CompositingCase{"letter-spacing.html", true, 300, 200},
                    CompositingCase{"paint-phase-float.html", false, 800, 600},
                    CompositingCase{"paint-phase-float.html", true, 800, 600},
                    CompositingCase{"paint-phase-negative-margin.html", false, 800, 600},
                    CompositingCase{"paint-phase-negative-margin.html", true, 800, 600},
                    CompositingCase{"paint-phase-bake.html", false, 800, 600},
                    CompositingCase{"paint-phase-bake.html", true, 800, 600},
                    CompositingCase{"3d-behind-parent.html", false, 800, 600},
                    CompositingCase{"3d-behind-parent.html", true, 800, 600}),
    [](const auto& info) {
        QString name = QFileInfo(QString::fromLatin1(info.param.fixture)).completeBaseName();
        name.replace(QLatin1Char('-'), QLatin1Char('_'));
        if (name.front().isDigit()) name.prepend(QLatin1String("fixture_"));
        return name.toStdString() + (info.param.oneAtATime ? "_alone" : "");
    });

// Every layer and group of a reader's report by name, the outermost of a
// name winning (a group before its element's own layer).
std::map<QString, QJsonObject> layersByName(const QJsonObject& report)
{
    std::map<QString, QJsonObject> out;
    QJsonArray pending = report.value("layers").toArray();
    while (!pending.isEmpty()) {
        const QJsonObject layer = pending.takeAt(0).toObject();
        for (const auto& child : layer.value("children").toArray()) pending.append(child);
        out.emplace(layer.value("name").toString(), layer);
    }
    return out;
}

TEST(Compositing, BlendModesReadBackUnderTheirOwnNames)
{
    const CaptureResult capture = captureFixture(QStringLiteral("blend-modes.html"));
    ASSERT_FALSE(capture.error) << capture.error->debugDescription().toStdString();
    ASSERT_FALSE(capture.psdPath.isEmpty());
    const auto agPsd = layersByName(runReader(QStringLiteral("node"), {QStringLiteral(TESSARY_READERS_DIR "/ag_psd_read.js"), capture.psdPath}));
    const auto psdTools = layersByName(runReader(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TESSARY_READERS_DIR "/psd_tools_read.py"), capture.psdPath}));
    const struct {
        const char* css;
        const char* agPsd;
        const char* psdTools;
    } modes[] = {
        {"multiply", "multiply", "MULTIPLY"}, {"screen", "screen", "SCREEN"}, {"overlay", "overlay", "OVERLAY"},
        {"darken", "darken", "DARKEN"}, {"lighten", "lighten", "LIGHTEN"}, {"color-dodge", "color dodge", "COLOR_DODGE"},
        {"color-burn", "color burn", "COLOR_BURN"}, {"hard-light", "hard light", "HARD_LIGHT"},
        {"soft-light", "soft light", "SOFT_LIGHT"}, {"difference", "difference", "DIFFERENCE"},
        {"exclusion", "exclusion", "EXCLUSION"}, {"hue", "hue", "HUE"}, {"saturation", "saturation", "SATURATION"},
        {"color", "color", "COLOR"}, {"luminosity", "luminosity", "LUMINOSITY"}, {"plus-lighter", "linear dodge", "LINEAR_DODGE"},
    };
    for (const char* kind : {"box", "image", "canvas"}) {
        for (const auto& mode : modes) {
            const QString name = QStringLiteral("%1-%2").arg(QLatin1String(kind), QLatin1String(mode.css));
            SCOPED_TRACE(name.toStdString());
            ASSERT_TRUE(agPsd.count(name));
            EXPECT_EQ(agPsd.at(name).value("blendMode").toString(), QLatin1String(mode.agPsd));
            ASSERT_TRUE(psdTools.count(name));
            EXPECT_EQ(psdTools.at(name).value("blendMode").toString(), QLatin1String(mode.psdTools));
        }
    }
    // The backdrops below stay Normal.
    for (const auto& [name, layer] : agPsd) {
        if (name.contains(QLatin1Char('-'))) continue;
        EXPECT_EQ(layer.value("blendMode").toString(), QLatin1String("normal")) << name.toStdString();
    }
}

} // namespace
