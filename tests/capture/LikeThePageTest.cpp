// A capture is right when the document looks like the page: psd-tools'
// composite of the layers must match Chromium's own rendering of the same
// page on white (at least 99.5 % of pixels within 2 levels). One table holds
// every page and every way of capturing it:
// - layers as the browser paints them, at scale 1 and 2, one element at a
//   time or in batches, with plain boxes as shape layers (drawn by psd-tools
//   from their vectors, and from their pixels as readers that know no fill
//   layers show them);
// - compositing beyond painting in tree order (blend modes, isolation,
//   backdrop filters, paint phases, 3D), where the document's merged image
//   must also be what psd-tools makes of its layers;
// - pages as a reader sees them (sections revealed on scroll, images swapped
//   in near the viewport, bars restyled when scrolled): compared with the
//   page as it stands at its top, not scrolled through, showing by itself
//   what scrolling reveals when asked ("?reader"); fixed and sticky parts as
//   the top shows them. The flat screenshot of such a page must match too.
#include "CaptureHarness.h"

#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

struct PageCase {
    const char* fixture;
    float scale = 1;
    bool fullHeight = false;
    bool shapes = false;
    bool oneAtATime = false;
    int width = 1024; // the window, in CSS pixels
    int height = 768;
    // The page as a reader who scrolled through it sees it: the reference is
    // the page loaded anew at its top with this query ("" for none), not
    // the page as the capture prepared it.
    const char* readerQuery = nullptr;
    // The document's merged image is psd-tools' composite of its layers.
    bool mergedImage = false;
};

void PrintTo(const PageCase& c, std::ostream* os)
{
    *os << c.fixture << " x" << c.scale << (c.fullHeight ? " full height" : "") << (c.shapes ? " shapes" : "")
        << (c.oneAtATime ? " one at a time" : "");
}

std::string caseName(const PageCase& c)
{
    QString name = QFileInfo(QString::fromLatin1(c.fixture)).fileName();
    name.replace(QLatin1Char('-'), QLatin1Char('_')).replace(QLatin1Char('.'), QLatin1Char('_'));
    name.remove(QLatin1String("_html"));
    if (name.front().isDigit()) name.prepend(QLatin1String("fixture_"));
    if (c.fullHeight) name += QStringLiteral("_full");
    if (c.shapes) name += QStringLiteral("_shapes");
    if (c.oneAtATime) name += QStringLiteral("_alone");
    if (c.width != 1024 || c.height != 768) name += QStringLiteral("_%1x%2").arg(c.width).arg(c.height);
    if (c.readerQuery) name += QStringLiteral("_reader");
    return name.toStdString() + (c.scale == 1 ? "_x1" : "_x2");
}

class LikeThePage : public testing::TestWithParam<PageCase> {};

TEST_P(LikeThePage, CompositeMatchesChromiumsRendering)
{
    const PageCase& c = GetParam();
    CaptureSettings settings;
    settings.scale = c.scale;
    settings.fullHeight = c.fullHeight;
    settings.shapes = c.shapes;
    settings.oneAtATime = c.oneAtATime;
    settings.width = c.width;
    settings.height = c.height;
    settings.withReference = !c.readerQuery;
    const QString name = QString::fromLatin1(c.fixture);
    const CaptureResult capture = captureFixture(name, settings);
    ASSERT_FALSE(capture.error) << capture.error->debugDescription().toStdString();
    ASSERT_FALSE(capture.psdPath.isEmpty());

    CaptureSettings readerView = settings;
    readerView.withReference = false;
    readerView.scrollThrough = false;
    readerView.query = QString::fromLatin1(c.readerQuery ? c.readerQuery : "");
    BitmapPtr reference = c.readerQuery ? referenceScreenshot(name, readerView) : capture.reference;
    ASSERT_TRUE(reference);
    const Likeness likeness = likenessTo(capture, *reference, c.mergedImage);
    RecordProperty("within2", QString::number(likeness.within2 * 100, 'f', 3).toStdString());
    EXPECT_GE(likeness.within2, 0.995) << QJsonDocument(likeness.comparison).toJson(QJsonDocument::Compact).toStdString()
                                       << " (differences in " << likeness.diffPng.toStdString() << ")";
    if (c.shapes) {
        // Readers that know no fill layers show the shapes' own pixels, a
        // translucent box's at its layer's opacity.
        const double pixels = likeness.comparison.value("pixelsWithin2").toDouble();
        RecordProperty("pixelsWithin2", QString::number(pixels * 100, 'f', 3).toStdString());
        EXPECT_GE(pixels, 0.995) << "composited from the layers' pixels";
    }
    if (c.mergedImage) {
        // Our merged image is what psd-tools makes of the layers (psd-tools'
        // saturation differs from the W3C formula on mixed colours, as on
        // anti-aliased edges).
        EXPECT_GE(likeness.comparison.value("compositeWithin2").toDouble(), 0.9995);
        EXPECT_LE(std::abs(likeness.comparison.value("compositeMeanDiff").toDouble(100)), 0.05);
    }
    if (c.readerQuery) {
        EXPECT_TRUE(capture.warnings.isEmpty()) << capture.warnings.join('\n').toStdString();
        // The flat screenshot goes the same way to the page it renders.
        const BitmapPtr screenshot = screenshotFixture(name, settings);
        ASSERT_TRUE(screenshot);
        const double flat = shareWithin2(*screenshot, *reference);
        RecordProperty("screenshotWithin2", QString::number(flat * 100, 'f', 3).toStdString());
        if (flat < 0.995) savePng(*screenshot, QFileInfo(capture.psdPath).completeBaseName() + QStringLiteral("-screenshot.png"));
        EXPECT_GE(flat, 0.995) << "the flat screenshot";
    }
}

// Each case at scale 1 and at scale 2.
std::vector<PageCase> atBothScales(std::initializer_list<PageCase> cases)
{
    std::vector<PageCase> out;
    for (PageCase c : cases) {
        out.push_back(c);
        c.scale = 2;
        out.push_back(c);
    }
    return out;
}

const std::vector<PageCase> kPainted = atBothScales({
    {"stacking.html"}, {"table.html"}, {"effects.html"}, {"text.html"}, {"images.html"},
    {.fixture = "fixed.html", .fullHeight = true}, {"motion.html"}, {"document-background.html"}, {"handlers.html"},
    {"svg-text.html"}, {.fixture = "batching.html", .fullHeight = true}, {"wrapping.html"}, {"csp.html"}, {"tight-text.html"},
    {.fixture = "shapes.html", .fullHeight = true, .shapes = true}, {.fixture = "fills.html", .fullHeight = true, .shapes = true},
    {.fixture = "landing.html", .fullHeight = true}, {.fixture = "landing.html", .fullHeight = true, .shapes = true},
    {"svg-resources.html"}, {.fixture = "svg-resources.html", .oneAtATime = true}, {"important-opacity.html"},
    {"gradient-text.html"}, {"form-lists.html"}, {"first-letter.html"}, {"slides-3d.html"},
});

const PageCase kComposited[] = {
    {.fixture = "blend-modes.html", .mergedImage = true},
    {.fixture = "isolation.html", .mergedImage = true},
    {.fixture = "blend-on-canvas.html", .mergedImage = true},
    {.fixture = "backdrop-filter.html", .mergedImage = true},
    {.fixture = "backdrop-filter.html", .oneAtATime = true, .mergedImage = true},
    {.fixture = "backdrop-only.html", .mergedImage = true},
    {.fixture = "letter-spacing.html", .width = 300, .height = 200, .mergedImage = true},
    {.fixture = "letter-spacing.html", .oneAtATime = true, .width = 300, .height = 200, .mergedImage = true},
    {.fixture = "paint-phase-float.html", .width = 800, .height = 600, .mergedImage = true},
    {.fixture = "paint-phase-float.html", .oneAtATime = true, .width = 800, .height = 600, .mergedImage = true},
    {.fixture = "paint-phase-negative-margin.html", .width = 800, .height = 600, .mergedImage = true},
    {.fixture = "paint-phase-negative-margin.html", .oneAtATime = true, .width = 800, .height = 600, .mergedImage = true},
    {.fixture = "paint-phase-bake.html", .width = 800, .height = 600, .mergedImage = true},
    {.fixture = "paint-phase-bake.html", .oneAtATime = true, .width = 800, .height = 600, .mergedImage = true},
    {.fixture = "3d-behind-parent.html", .width = 800, .height = 600, .mergedImage = true},
    {.fixture = "3d-behind-parent.html", .oneAtATime = true, .width = 800, .height = 600, .mergedImage = true},
};

const PageCase kAsAReaderSeesThem[] = {
    {.fixture = "reveal-observer.html", .fullHeight = true, .readerQuery = "reader"},
    {.fixture = "reveal-scroll.html", .fullHeight = true, .readerQuery = "reader"},
    {.fixture = "lazy-data-src.html", .fullHeight = true, .readerQuery = "reader"},
    {.fixture = "navbar.html", .fullHeight = true, .readerQuery = ""},
    {.fixture = "fixed-shrinks.html", .fullHeight = true, .readerQuery = ""},
    {.fixture = "fixed-shrinks.html", .scale = 2, .fullHeight = true, .readerQuery = ""},
    {.fixture = "fixed-toggled.html", .fullHeight = true, .readerQuery = ""},
    {.fixture = "scroll-spy.html", .fullHeight = true, .readerQuery = ""},
    {.fixture = "canvas-resize.html", .readerQuery = ""},
    {.fixture = "pixel-ratio.html", .scale = 2, .readerQuery = ""},
    {.fixture = "pseudo.xhtml", .readerQuery = ""},
    {.fixture = "pseudo.xhtml", .scale = 2, .readerQuery = ""},
};

const auto kName = [](const testing::TestParamInfo<PageCase>& info) { return caseName(info.param); };

INSTANTIATE_TEST_SUITE_P(Painted, LikeThePage, testing::ValuesIn(kPainted), kName);
INSTANTIATE_TEST_SUITE_P(Composited, LikeThePage, testing::ValuesIn(kComposited), kName);
INSTANTIATE_TEST_SUITE_P(AsAReaderSeesThem, LikeThePage, testing::ValuesIn(kAsAReaderSeesThem), kName);

} // namespace
