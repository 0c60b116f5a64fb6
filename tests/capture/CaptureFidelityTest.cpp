// A capture is right when the document looks like the page: psd-tools'
// composite of the layers must match Chromium's own rendering of the same
// page on white, at scale 1 and 2, with shape layers drawn from their
// vectors and from their pixels.
#include "CaptureHarness.h"

#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

struct FidelityCase {
    const char* fixture;
    bool fullHeight;
    bool shapes = false; // plain boxes become shape layers, which psd-tools draws from their vectors
    bool oneAtATime = false; // every element rendered with a screenshot of its own
};

class CaptureFidelity : public testing::TestWithParam<std::tuple<FidelityCase, float>> {};

TEST_P(CaptureFidelity, CompositeMatchesTheBrowsersRendering)
{
    const auto& [c, scale] = GetParam();
    CaptureSettings settings;
    settings.scale = scale;
    settings.fullHeight = c.fullHeight;
    settings.shapes = c.shapes;
    settings.oneAtATime = c.oneAtATime;
    const QString name = QString::fromLatin1(c.fixture);
    const CaptureResult capture = captureFixture(name, settings);
    ASSERT_FALSE(capture.error) << capture.error->debugDescription().toStdString();
    ASSERT_FALSE(capture.psdPath.isEmpty());
    const Likeness likeness = likenessToReference(capture, name, settings);
    const double within = likeness.within2;
    RecordProperty("within2", QString::number(within * 100, 'f', 3).toStdString());
    EXPECT_GE(within, 0.995) << c.fixture << " at scale " << scale << ": "
                             << QJsonDocument(likeness.comparison).toJson(QJsonDocument::Compact).toStdString()
                             << " (differences in " << likeness.diffPng.toStdString() << ")";
    if (c.shapes) {
        // Readers that know no fill layers show the shapes' own pixels, a
        // translucent box's at its layer's opacity.
        const double pixels = likeness.comparison.value("pixelsWithin2").toDouble();
        RecordProperty("pixelsWithin2", QString::number(pixels * 100, 'f', 3).toStdString());
        EXPECT_GE(pixels, 0.995) << c.fixture << " at scale " << scale << ", composited from the layers' pixels";
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CaptureFidelity,
    testing::Combine(testing::Values(FidelityCase{"stacking.html", false}, FidelityCase{"table.html", false},
                         FidelityCase{"effects.html", false}, FidelityCase{"text.html", false},
                         FidelityCase{"images.html", false}, FidelityCase{"fixed.html", true},
                         FidelityCase{"motion.html", false}, FidelityCase{"document-background.html", false},
                         FidelityCase{"handlers.html", false}, FidelityCase{"svg-text.html", false},
                         FidelityCase{"batching.html", true}, FidelityCase{"wrapping.html", false}, FidelityCase{"csp.html", false},
                         FidelityCase{"tight-text.html", false},
                         FidelityCase{"shapes.html", true, true}, FidelityCase{"fills.html", true, true},
                         FidelityCase{"landing.html", true}, FidelityCase{"landing.html", true, true},
                         FidelityCase{"svg-resources.html", false}, FidelityCase{"svg-resources.html", false, false, true},
                         FidelityCase{"important-opacity.html", false}, FidelityCase{"gradient-text.html", false},
                         FidelityCase{"form-lists.html", false}, FidelityCase{"first-letter.html", false},
                         FidelityCase{"slides-3d.html", false}),
        testing::Values(1.0f, 2.0f)),
    [](const auto& info) {
        QString name = QFileInfo(QString::fromLatin1(std::get<0>(info.param).fixture)).completeBaseName();
        name.replace(QLatin1Char('-'), QLatin1Char('_'));
        if (std::get<0>(info.param).shapes) name += QStringLiteral("_shapes");
        if (std::get<0>(info.param).oneAtATime) name += QStringLiteral("_alone");
        return name.toStdString() + (std::get<1>(info.param) == 1.0f ? "_x1" : "_x2");
    });

} // namespace
