/*
 * Tests WebView::imageForRect: bitmap size at a given scale, transparency with and without a
 * background, document coordinates beyond the viewport and very tall pages. They also check that
 * rendering leaves the page's scroll position alone and raises no resize or media events there.
 * pageAt and pageWith give a loaded view of a set size, render wraps imageForRect and records any
 * failure, and pixelAt reads single pixels for the checks. The last tests cover disableScrollbars
 * and the engine's script helpers that add styles and classes to an element's attribute text.
 */
#include "BrowserEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Size and load failures are recorded as non-fatal expectations, so the view is still returned and
// the calling test goes on to its own checks; only a missing view gives null.
std::unique_ptr<WebView> pageAt(const QUrl& url, Size viewport)
{
    auto view = newPage();
    if (!view) return nullptr;
    EXPECT_TRUE(view->setFrameSize(viewport).ok());
    const Status loaded = view->loadAndWait(url, 20s);
    EXPECT_TRUE(loaded.ok()) << loaded.message().toStdString();
    return view;
}

std::unique_ptr<WebView> pageWith(const char* fixture, Size viewport)
{
    return pageAt(fixtureUrl(QString::fromUtf8(fixture)), viewport);
}

BitmapPtr render(WebView& view, Rect rect, bool withBackground, double scale,
                 WebView::Scrolling scrolling = WebView::Scrolling::Never)
{
    auto image = view.imageForRect(rect, withBackground, scale, scrolling);
    EXPECT_TRUE(image.ok()) << image.message().toStdString();
    // On failure the test is already marked failed. An empty transparent bitmap is returned, so
    // the caller's size assertions fail instead of dereferencing a failed result.
    return image.ok() ? *image : Bitmap::transparent({});
}

bool near(const Rgba& p, const Rgba& q, int tolerance)
{
    // True when every channel, alpha included, differs by at most tolerance. With tolerance 1,
    // {127,0,0,129} is near {128,0,0,128}.
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance && std::abs(p.b - q.b) <= tolerance &&
           std::abs(p.a - q.a) <= tolerance;
}

std::string observed(WebView& view)
{
    // Serializes the page's own observed object. On a script error the message is returned
    // instead, so failing comparisons print it.
    auto r = view.runScript(QStringLiteral("JSON.stringify(observed)"));
    return r.ok() ? r->toString().toStdString() : r.message().toStdString();
}

// The observed text when the page has counted no resize, scroll, media or viewport events and
// recorded no sizes.
const char* const kNothingObserved = R"({"resize":0,"onresize":0,"scroll":0,"media":0,"viewport":0,"sizes":[]})";

class RenderGuard : public testing::TestWithParam<const char*> {};

TEST_P(RenderGuard, PageDoesNotNoticeRenderingBeyondTheViewport)
{
    // The parameter picks the guard page either from a file URL or from its served copy.
    const QUrl url = GetParam() == std::string("file") ? fixtureUrl(QStringLiteral("guard.html")) : servedFixtureUrl(QStringLiteral("guard.html"));
    auto view = pageAt(url, {400, 300});
    ASSERT_TRUE(view);
    auto document = view->documentSize();
    ASSERT_TRUE(document.ok());
    // At 5300 px the document is far taller than the 300 px viewport, so the renders below reach
    // well beyond it.
    EXPECT_EQ(document->height, 5300);
    for (double scale : {1.0, 2.0}) {
        // At each scale the loop renders the whole document, a slice past the viewport, a part
        // smaller than the viewport, and last a slice reached by scrolling.
        render(*view, {0, 0, 400, document->height}, false, scale);
        render(*view, {0, 2000, 400, 500}, true, scale);
        render(*view, {0, 0, 200, 100}, false, scale);
        // Scrolled to, and back, unseen.
        render(*view, {0, 3000, 400, 300}, false, scale, WebView::Scrolling::MayScroll);
    }
    // The scrolling render must have put the scroll position back at the top.
    auto scrolled = view->runScript(QStringLiteral("window.scrollY"));
    ASSERT_TRUE(scrolled.ok());
    EXPECT_EQ(scrolled->value, 0);
    // Events the renders caused would be dispatched with the next frames.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(observed(*view), kNothingObserved);

    // The counters do count: a real change of the window reaches the page.
    ASSERT_TRUE(view->setFrameSize({400, 1200}).ok());
    // Polls up to 100 times at 50 ms, about 5 s, until the resize reaches the page's counters.
    for (int i = 0; i < 100 && observed(*view) == kNothingObserved; ++i) std::this_thread::sleep_for(50ms);
    EXPECT_NE(observed(*view), kNothingObserved);
}

INSTANTIATE_TEST_SUITE_P(Pages, RenderGuard, testing::Values("file", "http"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(Render, UnpaintedPixelsAreTransparentAndHalfAlphaIsKept)
{
    auto view = pageWith("transparency.html", {200, 100});
    ASSERT_TRUE(view);
    struct Row {
        const char* name;
        bool withBackground;
        Rgba empty, opaque, half;
    };
    // Without a background, empty pixels keep alpha 0 and the half pixel keeps alpha 128. With
    // one, empty pixels become opaque white and the half pixel is blended over it, giving
    // {255,128,128,255}.
    const Row rows[] = {
        {"noBackground", false, {0, 0, 0, 0}, {0, 0, 255, 255}, {128, 0, 0, 128}},
        {"withBackground", true, {255, 255, 255, 255}, {0, 0, 255, 255}, {255, 128, 128, 255}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BitmapPtr image = render(*view, {0, 0, 120, 60}, row.withBackground, 1);
        ASSERT_EQ(image->width(), 120);
        ASSERT_EQ(image->height(), 60);
        EXPECT_EQ(pixelAt(*image, 5, 5), row.empty);
        EXPECT_EQ(pixelAt(*image, 115, 55), row.empty);
        EXPECT_EQ(pixelAt(*image, 30, 30), row.opaque);
        // A tolerance of 1 allows for rounding of the half alpha.
        EXPECT_PRED3(near, pixelAt(*image, 80, 30), row.half, 1) << pixelAt(*image, 80, 30);
    }
}

TEST(Render, ScaleTwoDoublesThePixels)
{
    auto view = pageWith("transparency.html", {200, 100});
    ASSERT_TRUE(view);
    // A 100 by 50 rectangle at scale 2 yields 200 by 100 pixels. The blue area's edges, at 10 and
    // 50 in page units, fall at 20 and 100 in the bitmap.
    BitmapPtr image = render(*view, {0, 0, 100, 50}, false, 2);
    ASSERT_EQ(image->width(), 200);
    ASSERT_EQ(image->height(), 100);
    EXPECT_EQ(pixelAt(*image, 19, 19), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(pixelAt(*image, 20, 20), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(*image, 99, 99), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(*image, 100, 20), (Rgba{0, 0, 0, 0}));
}

TEST(Render, RectanglesAreInDocumentCoordinatesFromTheTop)
{
    auto view = pageWith("bands.html", {200, 300});
    ASSERT_TRUE(view);
    struct Row {
        const char* name;
        Rect rect;
        Rgba top, bottom;
    };
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
    // In each row, the rectangle's top-left and bottom-right pixels must show the given colours.
    // The last two rows lie far below the 300 px viewport, yet must match whether or not the view
    // may scroll.
    const Row rows[] = {
        {"top", {0, 0, 200, 50}, red, red},
        {"acrossTheFirstEdge", {0, 25, 10, 50}, red, green},
        {"bottomBeyondTheViewport", {0, 1950, 200, 50}, blue, blue},
        {"acrossTheLastEdge", {50, 1900, 10, 100}, green, blue},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (double scale : {1.0, 2.0}) {
            for (auto scrolling : {WebView::Scrolling::Never, WebView::Scrolling::MayScroll}) {
            SCOPED_TRACE(scrolling == WebView::Scrolling::Never ? "in place" : "may scroll");
            BitmapPtr image = render(*view, row.rect, false, scale, scrolling);
            // Heights scale exactly: a 50-high rectangle at scale 2 is 100 pixels.
            ASSERT_EQ(image->height(), int64_t(row.rect.height * scale));
            EXPECT_EQ(pixelAt(*image, 0, 0), row.top);
            EXPECT_EQ(pixelAt(*image, image->width() - 1, image->height() - 1), row.bottom);
            }
        }
    }
}

TEST(Render, VeryTallPageIsPaintedToTheBottomAtScaleTwo)
{
    auto view = pageWith("tall.html", {100, 300});
    ASSERT_TRUE(view);
    auto document = view->documentSize();
    ASSERT_TRUE(document.ok());
    ASSERT_EQ(document->height, 30000);
    // 30000 page units at scale 2 give a 60000-pixel-high bitmap.
    BitmapPtr image = render(*view, {0, 0, 100, 30000}, false, 2);
    ASSERT_EQ(image->width(), 200);
    ASSERT_EQ(image->height(), 60000);
    const Rgba body{40, 80, 120, 255}, foot{250, 200, 0, 255};
    int wrong = 0;
    // Every 50th row up to 59800 must show the body colour at the left edge, the middle and the
    // right edge. Only the first five mismatches are reported, so a blank area does not flood the
    // output.
    for (int64_t y = 0; y < 59800; y += 50) {
        for (int64_t x : {0, 100, 199}) {
            if (pixelAt(*image, x, y) != body && wrong++ < 5) ADD_FAILURE() << "at " << x << ", " << y << ": " << pixelAt(*image, x, y);
        }
    }
    // The last 200 bitmap rows, 100 page units, must show the footer colour, proving painting
    // reached the bottom.
    for (int64_t y = 59800; y < 60000; y += 10) EXPECT_EQ(pixelAt(*image, 100, y), foot) << "at y " << y;
}

TEST(Render, ScreenHighSectionsKeepTheVisibleHeightInFullPages)
{
    // The viewport is 200 high and the document 600. The expected bands at 0–199, 200–399 and
    // 400–599 keep the viewport's height even though the whole page is rendered at once.
    auto view = pageWith("sections.html", {300, 200});
    ASSERT_TRUE(view);
    auto document = view->documentSize();
    ASSERT_TRUE(document.ok());
    ASSERT_EQ(document->height, 600);
    BitmapPtr image = render(*view, {0, 0, 300, 600}, false, 1);
    EXPECT_EQ(pixelAt(*image, 100, 199), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(*image, 100, 200), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(*image, 100, 399), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(*image, 100, 400), (Rgba{0, 0, 255, 255}));
    // The fixed element stays where the visible page has it.
    EXPECT_EQ(pixelAt(*image, 5, 5), (Rgba{255, 255, 0, 255}));
    // After the render, the section's layout height must still be the 200 px of the visible page.
    auto height = view->runScript(QStringLiteral("document.getElementById('two').getBoundingClientRect().height"));
    ASSERT_TRUE(height.ok());
    EXPECT_EQ(height->value, 200);
}

TEST(Render, RectanglePartlyOutsideThePageIsTransparentThere)
{
    auto view = pageWith("bands.html", {200, 300});
    ASSERT_TRUE(view);
    struct Row {
        const char* name;
        Rect rect;
        int64_t insideX, insideY, outsideX, outsideY;
    };
    // For right, bitmap x 90 is page x 240, beyond the 200 px viewport width. For bottom, bitmap y
    // 50 is page y 2030, past the page's end. Both must be fully transparent.
    const Row rows[] = {
        {"right", {150, 0, 100, 40}, 10, 10, 90, 10},
        {"bottom", {0, 1980, 50, 60}, 10, 10, 10, 50},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BitmapPtr image = render(*view, row.rect, false, 1);
        ASSERT_EQ(image->width(), int64_t(row.rect.width));
        ASSERT_EQ(image->height(), int64_t(row.rect.height));
        EXPECT_EQ(pixelAt(*image, row.insideX, row.insideY).a, 255);
        EXPECT_EQ(pixelAt(*image, row.outsideX, row.outsideY), (Rgba{0, 0, 0, 0}));
    }
}

TEST(Render, EmptyRectangleGivesABitmapWithoutPixels)
{
    auto view = newPage();
    ASSERT_TRUE(view);
    // A zero width, at any scale, gives a bitmap with no pixel buffer rather than an error.
    BitmapPtr image = render(*view, {10, 10, 0, 50}, false, 2);
    EXPECT_EQ(image->bitmapData(), nullptr);
}

TEST(Scrollbars, OnlyScrollingOverflowIsRewritten)
{
    auto view = pageWith("scrollbars.html", {300, 300});
    ASSERT_TRUE(view);
    // disableScrollbars edits style attributes as text, and the rows give the exact text expected
    // afterwards. #scrolling's text starts with ';', while #automatic and #plain must still have
    // no style attribute.
    ASSERT_TRUE(view->disableScrollbars().ok());
    struct Row {
        const char* selector;
        const char* style; // null: no style attribute
    };
    const Row rows[] = {
        {"body", "color: black;overflow: visible!important;"},
        {"#scrolling", ";overflow: hidden!important;"},
        {"#automatic", nullptr},
        {"#plain", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.selector);
        auto style = view->runScript(QStringLiteral("document.querySelector('%1').getAttribute('style')").arg(row.selector));
        ASSERT_TRUE(style.ok());
        if (row.style) EXPECT_EQ(style->value, row.style);
        else EXPECT_TRUE(style->value.is_null()) << style->value.dump();
    }
}

// before is the attribute value set before the operation, argument is the single string passed to
// it, and after is the exact attribute text expected.
struct StyleCase {
    const char* name;
    const char* before; // class or style attribute; null: none
    const char* operation;
    const char* argument;
    const char* after;
};

// A class is appended after a space and a style after ';', even when the attribute was empty. A
// class already present as part of a longer word is left alone. Removal takes out every occurrence
// of the text, even inside "shown-b".
const StyleCase kStyleCases[] = {
    {"addStyleWithoutStyle", nullptr, "addStyle", "color: red", ";color: red"},
    {"addStyleAfterStyle", "margin: 0", "addStyle", "color: red", "margin: 0;color: red"},
    {"addClassWithoutClass", nullptr, "addCssClass", "shown", " shown"},
    {"addClassAfterClass", "a b", "addCssClass", "shown", "a b shown"},
    {"addClassThatIsASubstring", "unshownly", "addCssClass", "shown", "unshownly"},
    {"removeClassEverywhere", "shown a shown-b", "removeCssClass", "shown", " a -b"},
};

class DomAdditions : public testing::TestWithParam<StyleCase> {};

TEST_P(DomAdditions, ChangeTheAttributeAsText)
{
    const StyleCase& c = GetParam();
    auto view = newPage();
    ASSERT_TRUE(view);
    // addStyle works on the style attribute; both class operations work on class.
    const QString attribute = QString::fromLatin1(c.operation) == QLatin1String("addStyle") ? QStringLiteral("style") : QStringLiteral("class");
    // Builds a self-running function that makes a detached div, sets the before attribute if any,
    // calls the operation on the engine's window object and returns the attribute. For
    // addClassAfterClass that is setAttribute('class', 'a b'), then addCssClass(e, 'shown'),
    // giving "a b shown".
    const QString script = QStringLiteral(
        "(() => { const e = document.createElement('div'); %1"
        " window.%2.%3(e, %4); return e.getAttribute('%5'); })()")
        .arg(c.before ? QStringLiteral("e.setAttribute('%1', '%2');").arg(attribute, QLatin1String(c.before)) : QString())
        .arg(WebView::engineObjectName(), QLatin1String(c.operation), QStringLiteral("'%1'").arg(QLatin1String(c.argument)), attribute);
    auto result = view->runScript(script);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->value, c.after);
}

INSTANTIATE_TEST_SUITE_P(Attributes, DomAdditions, testing::ValuesIn(kStyleCases),
                         [](const testing::TestParamInfo<StyleCase>& info) { return std::string(info.param.name); });

} // namespace
