// Rendering many isolated elements per screenshot must give the same layers
// as rendering each element alone.
#include "CaptureHarness.h"

#include "model/TSLayerGroup.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

namespace {

QStringList names(const LayerList& layers)
{
    QStringList out;
    for (const LayerPtr& l : layers) out << l->name() + (l->isGroup() ? "/" : "");
    return out;
}

// Premultiplied pixel of a leaf at a document position; transparent outside.
const uint8_t* pixelOf(const TSLayer& layer, int x, int y)
{
    static const uint8_t clear[4] = {0, 0, 0, 0};
    const BitmapPtr image = layer.image();
    const Point at = layer.position();
    const int64_t lx = x - int64_t(at.x), ly = y - int64_t(at.y);
    if (!image || lx < 0 || ly < 0 || lx >= image->width() || ly >= image->height()) return clear;
    return image->row(ly) + 4 * lx;
}

// Pixels of two leaves that differ by more than 2 levels, not counting lone
// pixels (no differing neighbour): antialiased edges may differ by company.
int64_t clusteredDifferences(const TSLayer& a, const TSLayer& b)
{
    const Rect area = a.contentRect().united(b.contentRect());
    const int x0 = int(area.x), y0 = int(area.y), w = int(area.width), h = int(area.height);
    std::vector<uint8_t> differs(std::size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = pixelOf(a, x0 + x, y0 + y);
            const uint8_t* q = pixelOf(b, x0 + x, y0 + y);
            for (int c = 0; c < 4; ++c) differs[std::size_t(y) * w + x] |= std::abs(p[c] - q[c]) > 2;
        }
    int64_t clustered = 0;
    auto at = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && differs[std::size_t(y) * w + x]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (at(x, y) && (at(x - 1, y) || at(x + 1, y) || at(x, y - 1) || at(x, y + 1))) ++clustered;
    return clustered;
}

class Batching : public testing::TestWithParam<std::tuple<const char*, float>> {};

TEST_P(Batching, GivesTheSameLayersAsOneAtATime)
{
    const auto& [fixture, scale] = GetParam();
    CaptureSettings batched;
    batched.scale = scale;
    batched.fullHeight = true;
    CaptureSettings alone = batched;
    alone.oneAtATime = true;
    const CaptureResult a = captureFixture(QString::fromLatin1(fixture), batched);
    const CaptureResult b = captureFixture(QString::fromLatin1(fixture), alone);
    ASSERT_FALSE(a.error);
    ASSERT_FALSE(b.error);
    const LayerList la = a.page->allLayers();
    const LayerList lb = b.page->allLayers();
    ASSERT_EQ(names(la), names(lb));
    for (std::size_t i = 0; i < la.size(); ++i) {
        if (la[i]->isGroup()) continue;
        // A glyph's antialiased edge may gain or lose a pixel or two with the
        // company it is rendered in (a descender's last row, say).
        const int64_t differences = clusteredDifferences(*la[i], *lb[i]);
        const Rect area = la[i]->contentRect().united(lb[i]->contentRect());
        EXPECT_LE(differences, std::max<int64_t>(4, int64_t(area.width * area.height) / 1000))
            << differences << " pixels differ in " << fixture << ": layer " << i << " (" << la[i]->name().toStdString() << ") batched "
            << la[i]->contentRect().toString().toStdString() << ", alone " << lb[i]->contentRect().toString().toStdString();
        if (differences && la[i]->image() && lb[i]->image()) {
            const QString stem = QStringLiteral("batching-%1-%2-layer%3").arg(QString::fromLatin1(fixture).section('.', 0, 0)).arg(scale).arg(i);
            savePng(*la[i]->image(), stem + QStringLiteral("-batched.png"));
            savePng(*lb[i]->image(), stem + QStringLiteral("-alone.png"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Batching,
    testing::Combine(testing::Values("batching.html", "effects.html", "stacking.html", "tight-text.html"), testing::Values(1.0f, 2.0f)),
    [](const auto& info) {
        QString name = QString::fromLatin1(std::get<0>(info.param)).section('.', 0, 0);
        name.replace(QLatin1Char('-'), QLatin1Char('_'));
        return name.toStdString() + (std::get<1>(info.param) == 1.0f ? "_x1" : "_x2");
    });

// A box taller than one rendering may be is drawn a piece at a time: what
// each piece paints lands in its place, the rest stays clear.
TEST(TallBox, IsDrawnAPieceAtATimeInItsPlace)
{
    CaptureSettings settings;
    settings.fullHeight = true;
    const CaptureResult result = captureFixture(QStringLiteral("tall-box.html"), settings);
    ASSERT_FALSE(result.error);
    ASSERT_TRUE(result.page);
    const BitmapPtr merged = result.page->compositedImage();
    ASSERT_GT(merged->height(), 19100);
    const struct {
        int x, y;
        uint32_t rgb;
        const char* what;
    } points[] = {
        {500, 71, 0x1565c0, "top border"},
        {500, 19079, 0xc62828, "bottom border"},
        {380, 9490, 0x2e7d32, "mark half way"},
        {500, 5000, 0xffffff, "inside"},
        {500, 15000, 0xffffff, "inside, lower"},
    };
    for (const auto& p : points) {
        const uint8_t* px = merged->row(p.y) + 4 * p.x;
        const uint32_t rgb = uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2];
        EXPECT_EQ(rgb, p.rgb) << p.what << " at " << p.x << ", " << p.y;
    }
}

// Every message and amount of work a capture reports.
class RecordedProgress : public ProgressHandler {
public:
    void startWork(double amount) override
    {
        std::lock_guard guard(lock_);
        total_ += amount;
    }
    void worked(double amount) override
    {
        std::lock_guard guard(lock_);
        done_ += amount;
    }
    QString message() const override
    {
        std::lock_guard guard(lock_);
        return messages_.value(messages_.size() - 1);
    }
    void setMessage(const QString& message) override
    {
        std::lock_guard guard(lock_);
        messages_ << message;
    }
    QStringList messages() const
    {
        std::lock_guard guard(lock_);
        return messages_;
    }
    double total() const
    {
        std::lock_guard guard(lock_);
        return total_;
    }
    double done() const
    {
        std::lock_guard guard(lock_);
        return done_;
    }

private:
    mutable std::mutex lock_;
    QStringList messages_;
    double total_ = 0;
    double done_ = 0;
};

// "Capturing layer N of M" counts the layers done: it only counts up, and
// ends at the last layer with all the announced work done, whether the
// elements are rendered in batches or one at a time, on the main thread or
// on a queue of the page's own.
TEST(CaptureProgress, CountsLayersDoneUpToTheLast)
{
    const QRegularExpression counter(QStringLiteral("^Capturing layer (\\d+) of (\\d+)\\.\\.\\.$"));
    for (const bool oneAtATime : {false, true})
        for (const bool ownPageQueue : {false, true}) {
            SCOPED_TRACE(testing::Message() << "oneAtATime " << oneAtATime << ", ownPageQueue " << ownPageQueue);
            auto progress = std::make_shared<RecordedProgress>();
            CaptureSettings settings;
            settings.oneAtATime = oneAtATime;
            settings.ownPageQueue = ownPageQueue;
            settings.progress = progress;
            const CaptureResult result = captureFixture(QStringLiteral("batching.html"), settings);
            ASSERT_FALSE(result.error) << result.error->debugDescription().toStdString();
            int last = 0, of = 0, counted = 0;
            for (const QString& message : progress->messages()) {
                const QRegularExpressionMatch match = counter.match(message);
                if (!match.hasMatch()) continue;
                const int n = match.captured(1).toInt();
                EXPECT_GE(n, last) << message.toStdString();
                last = n;
                of = match.captured(2).toInt();
                ++counted;
            }
            EXPECT_GT(counted, 1);
            EXPECT_GT(of, 10);
            EXPECT_EQ(last, of);
            EXPECT_DOUBLE_EQ(progress->done(), progress->total());
        }
}

} // namespace
