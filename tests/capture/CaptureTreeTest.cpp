// What a capture makes of a page: layer names and nesting, refused pages,
// text layers, and what the preparation leaves of the page's own code.
#include "CaptureHarness.h"

#include "model/TSLayerGroup.h"

#include <QJsonArray>

#include <array>

#include <gtest/gtest.h>

namespace {

QString evaluate(WebView& view, const QString& script)
{
    auto value = view.evaluateWebScript(script);
    if (!value) return QStringLiteral("error: ") + value.message();
    if (value->isException()) return QStringLiteral("exception: ") + value->exception;
    return value->toString();
}

// Leaves and groups of the tree, each as "name" or "name/" for groups, in pre-order.
QStringList describe(const TSLayerGroup& root)
{
    QStringList out;
    for (const LayerPtr& l : root.allLayers()) out << (l->isGroup() ? l->name() + "/" : l->name());
    return out;
}

const TSLayerGroup* findGroup(const TSLayerGroup& root, const QString& name)
{
    for (const LayerPtr& l : root.allLayers())
        if (l->isGroup() && l->name() == name) return static_cast<const TSLayerGroup*>(l.get());
    return nullptr;
}

TEST(CaptureTree, LayersAreNamedAfterTheirElements)
{
    const CaptureResult capture = captureFixture(QStringLiteral("names.html"));
    ASSERT_FALSE(capture.error);
    ASSERT_TRUE(capture.page);
    const QStringList layers = describe(*capture.page);
    EXPECT_TRUE(layers.contains("intro/")) << layers.join(' ').toStdString();
    EXPECT_TRUE(layers.contains("intro"));
    EXPECT_TRUE(layers.contains("div.nav.main.wide/"));
    EXPECT_TRUE(layers.contains("p/"));
    EXPECT_TRUE(layers.contains("text"));
    // The body's bitmap is a top-level layer; its group is gone.
    EXPECT_TRUE(layers.contains("body"));
    EXPECT_FALSE(layers.contains("body/"));
    bool bodyAtTop = false;
    for (const LayerPtr& l : *capture.page->children()) bodyAtTop |= !l->isGroup() && l->name() == "body";
    EXPECT_TRUE(bodyAtTop);
}

TEST(CaptureTree, FramesetPagesAreRefused)
{
    const CaptureResult capture = captureFixture(QStringLiteral("frameset.html"));
    ASSERT_TRUE(capture.error);
    EXPECT_EQ(capture.error->domain(), "Tessary");
    EXPECT_EQ(capture.error->code(), 5);
    EXPECT_EQ(capture.error->localizedDescription(),
        "This page uses frames. Frames are outdated and their usage is strongly discouraged. They are also not part of "
        "HTML5 because using them damages usability and accessibility. Therefore capturing pages with framesets is not "
        "supported.");
    EXPECT_TRUE(capture.psdPath.isEmpty());
}

TEST(CaptureTree, ThePagesOwnJQueryStaysAndLosesItsHandlers)
{
    CaptureSettings settings;
    settings.fullHeight = true;
    QString sameJQuery, events, sidebar;
    settings.afterCapture = [&](WebView& view) {
        sameJQuery = evaluate(view, "String(window.jQuery === window.pageJQuery && window.$ === window.pageJQuery)");
        events = evaluate(view, "String(!!(jQuery._data(window, 'events') || jQuery._data(document, 'events')))");
        sidebar = evaluate(view, "document.getElementById('sidebar').className");
    };
    const CaptureResult capture = captureFixture(QStringLiteral("handlers.html"), settings);
    ASSERT_FALSE(capture.error);
    EXPECT_EQ(sameJQuery, "true");
    EXPECT_EQ(events, "false");
    EXPECT_FALSE(sidebar.contains("collapsed"));
}

TEST(CaptureTree, TextKeepsTheDecorationOfItsLinkAndSvgTextIsNotWrapped)
{
    CaptureSettings settings;
    QString emphasis, svgWrappers;
    settings.afterCapture = [&](WebView& view) {
        emphasis = evaluate(view, "document.querySelector('em tstext').getAttribute('style')");
    };
    ASSERT_FALSE(captureFixture(QStringLiteral("text.html"), settings).error);
    EXPECT_TRUE(emphasis.contains("underline")) << emphasis.toStdString();

    settings.afterCapture = [&](WebView& view) {
        svgWrappers = evaluate(view, "String(document.querySelectorAll('svg tstext').length)");
    };
    const CaptureResult svg = captureFixture(QStringLiteral("svg-text.html"), settings);
    ASSERT_FALSE(svg.error);
    EXPECT_EQ(svgWrappers, "0");
    const TSLayerGroup* graphic = findGroup(*svg.page, "svg");
    const QStringList layers = describe(*svg.page);
    EXPECT_FALSE(graphic) << "an svg is one layer: " << layers.join(' ').toStdString();
    EXPECT_TRUE(layers.contains("svg"));
}

TEST(CaptureTree, AncestorsBorderImageStaysOutOfTheirDescendants)
{
    const CaptureResult capture = captureFixture(QStringLiteral("effects.html"));
    ASSERT_FALSE(capture.error);
    const TSLayerGroup* frame = findGroup(*capture.page, "div.framed");
    ASSERT_TRUE(frame);
    for (const LayerPtr& l : frame->allLayers()) {
        if (l->name() != "text" && l->name() != "span") continue;
        const Rect r = l->contentRect();
        EXPECT_LT(r.width, 180) << "the text layer holds the frame: " << r.toString().toStdString();
        EXPECT_LT(r.height, 40) << r.toString().toStdString();
    }
}

// The text layers a reader found, by their text: what the reader printed
// under key.
std::map<QString, QJsonObject> textLayersRead(const QJsonObject& read, const char* key)
{
    QJsonArray pending = read.value("layers").toArray();
    std::map<QString, QJsonObject> texts;
    while (!pending.isEmpty()) {
        const QJsonObject layer = pending.takeAt(0).toObject();
        for (const auto& child : layer.value("children").toArray()) pending.append(child);
        if (layer.contains(key)) texts[layer.value(key).toObject().value("text").toString()] = layer.value(key).toObject();
    }
    return texts;
}

TEST(CaptureTree, TextLayersCarryTheirTextFontAndSize)
{
    CaptureSettings settings;
    settings.textLayers = true;
    const CaptureResult capture = captureFixture(QStringLiteral("text.html"), settings);
    ASSERT_FALSE(capture.error);
    const QJsonObject read = runReader(QStringLiteral("node"), {QStringLiteral(TESSARY_READERS_DIR "/ag_psd_read.js"), capture.psdPath});
    const std::map<QString, QJsonObject> texts = textLayersRead(read, "text");
    const struct {
        const char* text;
        const char* font;
        double size;
    } expected[] = {
        {"Headline in a serif", "LiberationSerif-Bold", 36},
        {"Monospaced text, 14 pixels.", "DejaVuSansMono", 14},
        {"Big", "LiberationSans", 48},
    };
    for (const auto& e : expected) {
        const auto it = texts.find(QString::fromUtf8(e.text));
        ASSERT_NE(it, texts.end()) << e.text;
        EXPECT_EQ(it->second.value("font").toString(), e.font) << e.text;
        EXPECT_DOUBLE_EQ(it->second.value("fontSize").toDouble(), e.size) << e.text;
    }
    EXPECT_TRUE(texts.count(QString::fromUtf8("Accents: café, Grüße; CJK: 小さな文字")));
}

// Alignment, letter spacing, lines and capitals of the page, as both readers
// find them in the text layers. Centred and right-aligned one-line text is
// anchored at its centre and right end (the body's content box spans x 30 to
// 630).
TEST(CaptureTree, TextLayersReflowLikeThePage)
{
    CaptureSettings settings;
    settings.textLayers = true;
    const CaptureResult capture = captureFixture(QStringLiteral("text-style.html"), settings);
    ASSERT_FALSE(capture.error);
    const auto agPsd = textLayersRead(
        runReader(QStringLiteral("node"), {QStringLiteral(TESSARY_READERS_DIR "/ag_psd_read.js"), capture.psdPath}), "text");
    const auto psdTools = textLayersRead(
        runReader(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TESSARY_READERS_DIR "/psd_tools_read.py"), capture.psdPath}),
        "textLayer");
    const struct {
        const char* text;
        const char* justification;
        int justificationValue;
        int tracking;
        bool underline;
        bool strikethrough;
        int fontCaps;
        double anchorX; // of point text; negative: not checked
    } expected[] = {
        {"HOME", "left", 0, 100, false, false, 2, 30},
        {"SHOP", "left", 0, 100, false, false, 2, -1},
        {"Centred heading", "center", 2, 0, false, false, 0, 330},
        {"Only 42 euros", "right", 1, 0, false, false, 0, 630},
        {"This paragraph is justified: its lines stretch from the left edge of its narrow box to the right edge, all but the last.",
         "justify-left", 3, 0, false, false, 0, -1},
        {"Read the whole story", "left", 0, 0, true, false, 0, 30},
        {"Sold out", "left", 0, 0, false, true, 0, 30},
        {"Small capitals", "left", 0, 0, false, false, 1, 30},
    };
    for (const auto& e : expected) {
        const QString text = QString::fromUtf8(e.text);
        const auto ag = agPsd.find(text);
        const auto pt = psdTools.find(text);
        ASSERT_NE(ag, agPsd.end()) << e.text;
        ASSERT_NE(pt, psdTools.end()) << e.text;
        EXPECT_EQ(ag->second.value("justification").toString(), e.justification) << e.text;
        EXPECT_EQ(ag->second.value("tracking").toInt(), e.tracking) << e.text;
        EXPECT_EQ(ag->second.value("underline").toBool(), e.underline) << e.text;
        EXPECT_EQ(ag->second.value("strikethrough").toBool(), e.strikethrough) << e.text;
        EXPECT_EQ(ag->second.value("fontCaps").toInt(), e.fontCaps) << e.text;
        EXPECT_EQ(pt->second.value("justification").toInt(), e.justificationValue) << e.text;
        EXPECT_EQ(pt->second.value("tracking").toInt(), e.tracking) << e.text;
        EXPECT_EQ(pt->second.value("underline").toBool(), e.underline) << e.text;
        EXPECT_EQ(pt->second.value("strikethrough").toBool(), e.strikethrough) << e.text;
        EXPECT_EQ(pt->second.value("fontCaps").toInt(), e.fontCaps) << e.text;
        if (e.anchorX >= 0) {
            EXPECT_NEAR(pt->second.value("transform").toArray().at(4).toDouble(), e.anchorX, 1.0) << e.text;
        }
    }
}

// Leaf layers a reader found, by name (names are unique in the fixture).
std::map<QString, QJsonObject> leavesRead(const QJsonObject& read)
{
    QJsonArray pending = read.value("layers").toArray();
    std::map<QString, QJsonObject> leaves;
    while (!pending.isEmpty()) {
        const QJsonObject layer = pending.takeAt(0).toObject();
        for (const auto& child : layer.value("children").toArray()) pending.append(child);
        if (!layer.contains("children")) leaves[layer.value("name").toString()] = layer;
    }
    return leaves;
}

// Plain boxes become shape layers with their colour, outline and border;
// boxes with more to them, and those whose drawing would not show their
// pixels, stay pixel layers. How psd-tools draws the shapes is judged by
// CaptureFidelity.
TEST(CaptureTree, PlainBoxesBecomeShapeLayers)
{
    CaptureSettings settings;
    settings.shapes = true;
    settings.fullHeight = true;
    const CaptureResult capture = captureFixture(QStringLiteral("shapes.html"), settings);
    ASSERT_FALSE(capture.error);
    EXPECT_EQ(capture.stats.boxes, 8); // the glass box's background is translucent
    EXPECT_EQ(capture.stats.shapeLayers, 7);
    const auto agPsd = leavesRead(
        runReader(QStringLiteral("node"), {QStringLiteral(TESSARY_READERS_DIR "/ag_psd_read.js"), capture.psdPath}));
    const auto psdTools = leavesRead(
        runReader(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TESSARY_READERS_DIR "/psd_tools_read.py"), capture.psdPath}));
    const struct {
        const char* name;
        bool shape;
        std::array<int, 3> fill;
        int knots;
        double strokeWidth; // 0: no stroke
        std::array<int, 3> stroke;
    } expected[] = {
        {"div.square", true, {63, 81, 181}, 4, 0, {}},
        {"div.card", true, {255, 255, 255}, 8, 1, {197, 202, 233}},
        {"div.pill", true, {233, 30, 99}, 8, 0, {}},
        {"div.ellipse", true, {0, 150, 136}, 8, 0, {}},
        {"div.corners", true, {255, 152, 0}, 7, 0, {}},
        {"div.thick", true, {255, 253, 231}, 8, 5, {93, 64, 55}},
        {"div.half", true, {139, 195, 74}, 8, 0, {}},
        {"div.shadow", false, {}, 0, 0, {}},
        {"div.gradient", false, {}, 0, 0, {}},
        {"div.dashed", false, {}, 0, 0, {}},
        {"div.mixed", false, {}, 0, 0, {}},
        {"div.glass", false, {}, 0, 0, {}},
    };
    for (const auto& e : expected) {
        const auto ag = agPsd.find(e.name);
        const auto pt = psdTools.find(e.name);
        ASSERT_NE(ag, agPsd.end()) << e.name;
        ASSERT_NE(pt, psdTools.end()) << e.name;
        EXPECT_EQ(pt->second.value("kind").toString(), e.shape ? "solidcolorfill" : "pixel") << e.name;
        EXPECT_EQ(ag->second.contains("shape"), e.shape) << e.name;
        if (!e.shape) continue;
        const QJsonObject shape = ag->second.value("shape").toObject();
        const QJsonObject fill = shape.value("fill").toObject();
        EXPECT_EQ((std::array<int, 3>{fill.value("r").toInt(), fill.value("g").toInt(), fill.value("b").toInt()}), e.fill) << e.name;
        const QJsonArray paths = shape.value("knots").toArray();
        ASSERT_EQ(paths.size(), 1) << e.name;
        EXPECT_EQ(paths.at(0).toArray().size(), e.knots) << e.name;
        EXPECT_EQ(pt->second.value("shape").toObject().value("knots").toArray().size(), e.knots) << e.name;
        // The layer's pixels cover the outline: readers that fill the layer's
        // rectangle and mask it with the outline draw the whole box.
        const QJsonArray first = paths.at(0).toArray().at(0).toArray();
        EXPECT_GE(first.at(3).toDouble(), ag->second.value("top").toDouble() - 1e-3) << e.name;
        const QJsonObject stroke = shape.value("stroke").toObject();
        EXPECT_EQ(!stroke.isEmpty(), e.strokeWidth > 0) << e.name;
        if (e.strokeWidth > 0) {
            EXPECT_DOUBLE_EQ(stroke.value("width").toObject().value("value").toDouble(), e.strokeWidth) << e.name;
            EXPECT_EQ(stroke.value("width").toObject().value("units").toString(), "Pixels") << e.name;
            EXPECT_EQ(stroke.value("alignment").toString(), "inside") << e.name;
            const QJsonObject c = stroke.value("color").toObject();
            EXPECT_EQ((std::array<int, 3>{c.value("r").toInt(), c.value("g").toInt(), c.value("b").toInt()}), e.stroke) << e.name;
            EXPECT_DOUBLE_EQ(pt->second.value("shape").toObject().value("stroke").toObject().value("width").toDouble(), e.strokeWidth) << e.name;
        }
    }
}

} // namespace

namespace {

// The composite's pixel as (r, g, b), on white.
std::array<int, 3> compositePixel(const TSPage& page, int x, int y)
{
    const BitmapPtr image = page.compositedImage();
    const uint8_t* p = image->row(y) + 4 * x;
    return {p[0], p[1], p[2]};
}

TEST(CaptureTree, EntranceAnimationsAreCapturedAtTheirEnd)
{
    // The capture starts well within the 3 s the fade-in takes: it is moved to
    // its end. The toast's animation starts in two minutes: it stays unseen.
    const CaptureResult capture = captureFixture(QStringLiteral("entrance.html"));
    ASSERT_FALSE(capture.error) << capture.error->debugDescription().toStdString();
    EXPECT_EQ(compositePixel(*capture.page, 170, 70), (std::array<int, 3>{0, 0, 255})) << "the fade-in is not at its end";
    EXPECT_EQ(compositePixel(*capture.page, 170, 135), (std::array<int, 3>{255, 255, 255})) << "the element is not where it ends";
    EXPECT_EQ(compositePixel(*capture.page, 100, 160), (std::array<int, 3>{255, 255, 255})) << "the far-off animation was moved on";
}

} // namespace

namespace {

TEST(CaptureTree, LazyImagesFarBelowTheViewportAreLoadedForAFullHeightCapture)
{
    CaptureSettings settings;
    settings.fullHeight = true;
    const CaptureResult capture = captureFixture(QStringLiteral("lazy.html"), settings);
    ASSERT_FALSE(capture.error) << capture.error->debugDescription().toStdString();
    EXPECT_NE(compositePixel(*capture.page, 100, 4050), (std::array<int, 3>{255, 255, 255})) << "the lazy image was never loaded";
}

} // namespace
