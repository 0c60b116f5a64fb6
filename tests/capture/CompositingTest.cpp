// Blend modes are read back under their own names by ag-psd and psd-tools.
// (How the composite of such pages matches Chromium's rendering is judged
// with every other page by LikeThePage.)
#include "CaptureHarness.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <map>

namespace {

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
    const auto psdTools = layersByName(PsdTools::read(capture.psdPath));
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
