// Pages as a reader sees them: images picked by pixel ratio, frames of other
// origins below the first screen, the same page captured twice, feeds that
// grow and pages longer than a file holds. (How such pages' composites match
// what a reader sees is judged with every other page by LikeThePage.)
#include "CaptureHarness.h"

#include "model/TSLayerGroup.h"

#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <string_view>

namespace {

// The colour at the middle of the first leaf named `name`.
std::optional<uint32_t> middleColour(const TSLayerGroup& root, const QString& name)
{
    for (const LayerPtr& layer : root.allLayers()) {
        if (layer->isGroup() || layer->name() != name || !layer->image()) continue;
        const Bitmap& bitmap = *layer->image();
        const uint8_t* p = bitmap.row(bitmap.height() / 2) + bitmap.width() / 2 * 4;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    return std::nullopt;
}

// At scale 2 the page is laid out as a device with pixel ratio 2: srcset,
// image-set(), resolution media queries and devicePixelRatio all pick the
// 2x choice (green); at scale 1 the 1x choice (red), except srcset, where
// the browser may take the denser image at any ratio.
TEST(ReaderView, ScaleTwoIsADeviceWithPixelRatioTwo)
{
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        CaptureSettings settings;
        settings.scale = scale;
        const CaptureResult capture = captureFixture(QStringLiteral("pixel-ratio.html"), settings);
        ASSERT_FALSE(capture.error) << capture.error->debugDescription().toStdString();
        ASSERT_TRUE(capture.page);
        const uint32_t expected = scale == 2 ? 0x2f9e44 : 0xe03131;
        for (const char* layer : {"srcset", "set", "query", "script"}) {
            if (scale == 1 && layer == std::string_view("srcset")) continue;
            const auto colour = middleColour(*capture.page, QString::fromLatin1(layer));
            ASSERT_TRUE(colour) << layer;
            EXPECT_EQ(*colour, expected) << layer << " is #" << std::hex << *colour;
        }
    }
}

// A frame of another origin below the first screen is not painted by the
// browser while it lies out of view: the capture and the flat screenshot
// both show its content all the same.
TEST(ReaderView, FramesBelowTheFirstScreenShowTheirContent)
{
    const FixtureServer page(QStringLiteral(TESSARY_CAPTURE_FIXTURES));
    const FixtureServer frames(QStringLiteral(TESSARY_CAPTURE_FIXTURES));
    const QString name = QStringLiteral("frame-below.html");
    CaptureSettings settings;
    settings.fullHeight = true;
    settings.server = &page;
    settings.query = QStringLiteral("frame=") + QString::fromLatin1(QUrl::toPercentEncoding(frames.url(QStringLiteral("frame-content.html")).toString()));
    const uint32_t frameColour = 0x1971c2;
    for (const bool scrollThrough : {true, false}) {
        SCOPED_TRACE(scrollThrough ? "scrolled through" : "not scrolled through");
        settings.scrollThrough = scrollThrough;
        const CaptureResult capture = captureFixture(name, settings);
        ASSERT_FALSE(capture.error) << capture.error->debugDescription().toStdString();
        const auto inside = middleColour(*capture.page, QStringLiteral("frame"));
        ASSERT_TRUE(inside);
        EXPECT_EQ(*inside, frameColour) << "the frame's layer is #" << std::hex << *inside;
        const BitmapPtr screenshot = screenshotFixture(name, settings);
        ASSERT_TRUE(screenshot);
        // The frame's box: 40 px from the left, below the 900 px hero and its margin.
        const uint8_t* p = screenshot->row(940 + 3 + 150) + (40 + 3 + 260) * 4;
        EXPECT_EQ(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2], frameColour) << "the screenshot's frame";
        CaptureSettings reference = settings;
        reference.scrollThrough = false;
        const Likeness likeness = likenessToReference(capture, name, reference);
        EXPECT_GE(likeness.within2, 0.995) << "differences in " << likeness.diffPng.toStdString();
    }
}

// Scrolling done by the capture is instant and over before anything is
// measured: the same page captured twice, smooth scrolling and sticky parts
// and all, gives the same document and the same screenshot.
TEST(ReaderView, TheSamePageCapturedTwiceComesOutTheSame)
{
    const QString name = QStringLiteral("fixed-shrinks.html");
    CaptureSettings settings;
    settings.fullHeight = true;
    const CaptureResult first = captureFixture(name, settings);
    const CaptureResult second = captureFixture(name, settings);
    ASSERT_TRUE(first.page && second.page);
    EXPECT_GE(shareWithin2(*first.page->compositedImage(), *second.page->compositedImage()), 0.9999);
    const BitmapPtr one = screenshotFixture(name, settings);
    const BitmapPtr other = screenshotFixture(name, settings);
    ASSERT_TRUE(one && other);
    EXPECT_GE(shareWithin2(*one, *other), 0.9999);
}

// A feed that grows whenever its end comes near is scrolled up to the
// height limit, captured that far, and the capture says so.
TEST(ReaderView, EndlessFeedEndsAtTheHeightLimitWithANote)
{
    CaptureSettings settings;
    settings.fullHeight = true;
    settings.scrollMaxHeight = 4000;
    const CaptureResult capture = captureFixture(QStringLiteral("endless-feed.html"), settings);
    ASSERT_FALSE(capture.error) << capture.error->debugDescription().toStdString();
    EXPECT_FALSE(capture.psdPath.isEmpty());
    EXPECT_EQ(capture.captureSize.height, 4000);
    ASSERT_EQ(capture.warnings.size(), 1) << capture.warnings.join('\n').toStdString();
    EXPECT_TRUE(capture.warnings[0].contains(QStringLiteral("kept growing"))) << capture.warnings[0].toStdString();
}

// A page longer than the height limit that does not grow (a long document)
// is scrolled through and captured whole, without a note.
TEST(ReaderView, LongPageBeyondTheHeightLimitIsCapturedWhole)
{
    CaptureSettings settings;
    settings.fullHeight = true;
    settings.scrollMaxHeight = 3000;
    const CaptureResult capture = captureFixture(QStringLiteral("long-page.html"), settings);
    ASSERT_FALSE(capture.error) << capture.error->debugDescription().toStdString();
    EXPECT_EQ(capture.captureSize.height, 6 * 1004 + 200);
    EXPECT_TRUE(capture.warnings.isEmpty()) << capture.warnings.join('\n').toStdString();
}

// A page longer than a PSD file holds (300,000 px either way) is captured
// down to its first 300,000 px, with a note, rather than captured whole and
// then refused when it is saved.
TEST(ReaderView, PageLongerThanAFileHoldsIsCapturedToWhatItHolds)
{
    CaptureSettings settings;
    settings.width = 100;
    settings.fullHeight = true;
    settings.scrollThrough = false;
    const CaptureResult capture = captureFixture(QStringLiteral("longer-than-a-file.html"), settings);
    ASSERT_FALSE(capture.error) << capture.error->debugDescription().toStdString();
    ASSERT_FALSE(capture.psdPath.isEmpty());
    EXPECT_EQ(capture.page->height(), 300000);
    ASSERT_EQ(capture.warnings.size(), 1) << capture.warnings.join('\n').toStdString();
    EXPECT_TRUE(capture.warnings.front().contains(QStringLiteral("300080 px tall"))) << capture.warnings.front().toStdString();
    EXPECT_TRUE(capture.warnings.front().contains(QStringLiteral("captured its first 300000 px"))) << capture.warnings.front().toStdString();
    QStringList names;
    for (const LayerPtr& layer : capture.page->allLayers()) names << layer->name();
    EXPECT_TRUE(names.contains(QStringLiteral("top"))) << names.join(' ').toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("foot"))) << names.join(' ').toStdString();
}

} // namespace
