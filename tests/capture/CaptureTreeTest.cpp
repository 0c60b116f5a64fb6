// What a capture makes of a page: layer names and nesting, refused pages,
// text layers, and what the preparation leaves of the page's own code.
#include "CaptureHarness.h"

#include "model/TSLayerGroup.h"

#include <QJsonArray>

#include <array>
#include <vector>

#include <gtest/gtest.h>

namespace {

QString evaluate(WebView& view, const QString& script)
{
    auto value = view.runScript(script);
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
        PsdTools::read(capture.psdPath),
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

// How many fill layers (solid colour or gradient) a reader found.
int fillLayersRead(const QJsonObject& read)
{
    QJsonArray pending = read.value("layers").toArray();
    int fills = 0;
    while (!pending.isEmpty()) {
        const QJsonObject layer = pending.takeAt(0).toObject();
        for (const auto& child : layer.value("children").toArray()) pending.append(child);
        fills += layer.value("kind").toString().endsWith(QLatin1String("fill"));
    }
    return fills;
}

// What the readers should find of one element's layer: a pixel layer, a
// solid colour fill or a gradient fill, with its outline and stroke, and
// whether a shadow layer of its own lies beneath it.
struct ShapeExpectation {
    const char* name;
    const char* kind; // psd-tools' kind: "pixel", "solidcolorfill" or "gradientfill"
    std::array<int, 3> fill;
    int knots;
    double strokeWidth; // 0: no stroke
    std::array<int, 3> stroke;
    bool shadow = false;
    bool picture = false; // a layer of the box's background pictures above it
};

// Checks a capture's layers against the expectations as ag-psd and psd-tools
// read them.
void expectShapes(const CaptureResult& capture, const std::vector<ShapeExpectation>& expected)
{
    const auto agPsd = leavesRead(
        runReader(QStringLiteral("node"), {QStringLiteral(TESSARY_READERS_DIR "/ag_psd_read.js"), capture.psdPath}));
    const auto psdTools = leavesRead(
        PsdTools::read(capture.psdPath));
    for (const auto& e : expected) {
        const auto ag = agPsd.find(e.name);
        const auto pt = psdTools.find(e.name);
        ASSERT_NE(ag, agPsd.end()) << e.name;
        ASSERT_NE(pt, psdTools.end()) << e.name;
        const bool shape = QLatin1String(e.kind) != QLatin1String("pixel");
        const bool gradient = QLatin1String(e.kind) == QLatin1String("gradientfill");
        EXPECT_EQ(pt->second.value("kind").toString(), QLatin1String(e.kind)) << e.name;
        EXPECT_EQ(ag->second.contains("shape"), shape) << e.name;
        // A shape's layer mask covers the layer, so that readers that ignore
        // the outline keep the fill inside the box.
        EXPECT_EQ(ag->second.contains("mask"), shape) << e.name;
        EXPECT_EQ(pt->second.contains("mask"), shape) << e.name;
        if (shape) {
            const QJsonObject mask = ag->second.value("mask").toObject();
            for (const char* side : {"top", "left", "bottom", "right"})
                EXPECT_EQ(mask.value(QLatin1String(side)).toInt(), ag->second.value(QLatin1String(side)).toInt()) << e.name << " " << side;
            EXPECT_EQ(pt->second.value("mask").toArray(), pt->second.value("bbox").toArray()) << e.name;
        }
        const QString shadowName = QLatin1String(e.name) + QStringLiteral(" shadow");
        EXPECT_EQ(agPsd.count(shadowName), e.shadow ? 1u : 0u) << e.name;
        if (e.shadow) {
            EXPECT_EQ(psdTools.at(shadowName).value("kind").toString(), "pixel") << e.name;
        }
        const QString pictureName = QLatin1String(e.name) + QStringLiteral(" picture");
        EXPECT_EQ(agPsd.count(pictureName), e.picture ? 1u : 0u) << e.name;
        if (!shape) continue;
        const QJsonObject shapeRead = ag->second.value("shape").toObject();
        EXPECT_EQ(shapeRead.value("gradient").isObject(), gradient) << e.name;
        if (!gradient) {
            const QJsonObject fill = shapeRead.value("fill").toObject();
            EXPECT_EQ((std::array<int, 3>{fill.value("r").toInt(), fill.value("g").toInt(), fill.value("b").toInt()}), e.fill) << e.name;
        }
        const QJsonArray paths = shapeRead.value("knots").toArray();
        ASSERT_EQ(paths.size(), 1) << e.name;
        EXPECT_EQ(paths.at(0).toArray().size(), e.knots) << e.name;
        EXPECT_EQ(pt->second.value("shape").toObject().value("knots").toArray().size(), e.knots) << e.name;
        // The layer's pixels cover the outline: readers that fill the layer's
        // rectangle and mask it with the outline draw the whole box.
        const QJsonArray first = paths.at(0).toArray().at(0).toArray();
        EXPECT_GE(first.at(3).toDouble(), ag->second.value("top").toDouble() - 1e-3) << e.name;
        const QJsonObject stroke = shapeRead.value("stroke").toObject();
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

// Plain boxes become shape layers with their colour, outline and border;
// a shadow goes to a layer of its own beneath its box; boxes with more to
// them, and those whose drawing would not show their pixels, stay pixel
// layers. How psd-tools draws the shapes is judged by CaptureFidelity.
TEST(CaptureTree, PlainBoxesBecomeShapeLayers)
{
    CaptureSettings settings;
    settings.shapes = true;
    settings.fullHeight = true;
    const CaptureResult capture = captureFixture(QStringLiteral("shapes.html"), settings);
    ASSERT_FALSE(capture.error);
    EXPECT_EQ(capture.stats.boxes, 17);
    EXPECT_EQ(capture.stats.boxShapes, 14);
    expectShapes(capture, {
        {"div.square", "solidcolorfill", {63, 81, 181}, 4, 0, {}},
        {"div.card", "solidcolorfill", {255, 255, 255}, 8, 0, {}}, // a bordered box: its background,
        {"div.card border", "solidcolorfill", {197, 202, 233}, 8, 1, {197, 202, 233}}, // and its border above it
        {"div.pill", "solidcolorfill", {233, 30, 99}, 8, 0, {}},
        {"div.ellipse", "solidcolorfill", {0, 150, 136}, 8, 0, {}},
        {"div.corners", "solidcolorfill", {255, 152, 0}, 7, 0, {}},
        {"div.thick", "solidcolorfill", {255, 253, 231}, 8, 0, {}},
        {"div.thick border", "solidcolorfill", {93, 64, 55}, 8, 5, {93, 64, 55}},
        {"div.half", "solidcolorfill", {139, 195, 74}, 8, 0, {}},
        {"div.shadow", "solidcolorfill", {255, 255, 255}, 4, 0, {}, true},
        {"div.gradient", "gradientfill", {}, 4, 0, {}},
        {"div.dashed", "pixel", {}, 0, 0, {}},
        {"div.mixed", "pixel", {}, 0, 0, {}},
        {"div.glass", "solidcolorfill", {33, 150, 243}, 4, 0, {}},
        {"div.soft", "solidcolorfill", {255, 255, 255}, 8, 0, {}},
        {"div.soft border", "solidcolorfill", {227, 232, 240}, 8, 1, {227, 232, 240}},
        {"div.outline", "solidcolorfill", {57, 73, 171}, 8, 2, {57, 73, 171}}, // no fill: the fill setting keeps the border's colour
        {"div.rule", "solidcolorfill", {158, 158, 158}, 4, 0, {}}, // a border on one side: a rectangle of its colour
        {"button.action", "solidcolorfill", {46, 125, 50}, 8, 0, {}},
        {"button", "pixel", {}, 0, 0, {}}, // the browser's own look
    });
    // The translucent box's alpha is its layer's opacity, and the fill of
    // the outlines is off, as both readers find them.
    const auto agPsd = leavesRead(
        runReader(QStringLiteral("node"), {QStringLiteral(TESSARY_READERS_DIR "/ag_psd_read.js"), capture.psdPath}));
    const QJsonObject psdToolsRead =
        PsdTools::read(capture.psdPath);
    const auto psdTools = leavesRead(psdToolsRead);
    // The count the command prints is the file's.
    EXPECT_EQ(capture.stats.shapeLayers, fillLayersRead(psdToolsRead));
    EXPECT_EQ(psdTools.at(QStringLiteral("div.glass")).value("opacity").toInt(), 102);
    EXPECT_NEAR(agPsd.at(QStringLiteral("div.glass")).value("opacity").toDouble(), 0.4, 1e-3);
    EXPECT_EQ(psdTools.at(QStringLiteral("div.square")).value("opacity").toInt(), 255);
    for (const char* name : {"div.outline", "div.card border"}) {
        const QString layer = QString::fromLatin1(name);
        const auto fillEnabled = [&](const QJsonObject& read) {
            return read.value("shape").toObject().value("stroke").toObject().value("fillEnabled");
        };
        EXPECT_EQ(fillEnabled(agPsd.at(layer)), QJsonValue(false)) << name;
        EXPECT_EQ(fillEnabled(psdTools.at(layer)), QJsonValue(false)) << name;
    }
}

// On pages built the way sites are (and on the boxes fixture), at least
// half of the elements that paint a box become shapes.
TEST(CaptureTree, MostPaintedBoxesBecomeShapes)
{
    for (const char* fixture : {"shapes.html", "fills.html", "landing.html"}) {
        CaptureSettings settings;
        settings.shapes = true;
        settings.fullHeight = true;
        const CaptureResult capture = captureFixture(QString::fromLatin1(fixture), settings);
        ASSERT_FALSE(capture.error) << fixture;
        EXPECT_GT(capture.stats.boxes, 0) << fixture;
        EXPECT_GE(2 * capture.stats.boxShapes, capture.stats.boxes)
            << fixture << ": " << capture.stats.boxShapes << " of " << capture.stats.boxes << " boxes became shapes";
    }
}

// Gradient backgrounds become gradient fills that the readers read back
// with their type, angle and stops; shadows get layers of their own, also
// for a button inside a translucent parent, and so do background pictures;
// what a fill cannot show stays pixels.
TEST(CaptureTree, GradientsAndShadowsBecomeFillsAndLayers)
{
    CaptureSettings settings;
    settings.shapes = true;
    settings.fullHeight = true;
    const CaptureResult capture = captureFixture(QStringLiteral("fills.html"), settings);
    ASSERT_FALSE(capture.error);
    EXPECT_EQ(capture.stats.boxes, 14);
    EXPECT_EQ(capture.stats.boxShapes, 9);
    expectShapes(capture, {
        {"div.two-stops", "gradientfill", {}, 4, 0, {}},
        {"div.three-stops", "gradientfill", {}, 8, 0, {}},
        {"div.to-bottom", "gradientfill", {}, 4, 0, {}},
        {"div.radial", "gradientfill", {}, 8, 0, {}},
        {"div.card", "solidcolorfill", {255, 255, 255}, 8, 0, {}, true},
        {"div.panel", "solidcolorfill", {227, 242, 253}, 4, 0, {}},
        {"a.cta", "solidcolorfill", {21, 101, 192}, 8, 0, {}, true},
        {"div.fade", "pixel", {}, 0, 0, {}},
        {"div.stripes", "pixel", {}, 0, 0, {}},
        {"div.framed", "pixel", {}, 0, 0, {}},
        {"div.inset", "pixel", {}, 0, 0, {}},
        {"div.oval", "pixel", {}, 0, 0, {}},
        {"div.picture", "solidcolorfill", {255, 224, 178}, 4, 0, {}, false, true},
        {"div.framed-picture", "solidcolorfill", {255, 255, 255}, 4, 0, {}, true, true},
        {"div.framed-picture border", "solidcolorfill", {96, 125, 139}, 4, 2, {96, 125, 139}},
    });
    // The page paints a box's shadow, background, pictures and border in
    // that order, and so the layers lie, bottom to top.
    const QJsonObject read =
        runReader(QStringLiteral("node"), {QStringLiteral(TESSARY_READERS_DIR "/ag_psd_read.js"), capture.psdPath});
    QJsonArray pending = read.value("layers").toArray();
    QStringList framedParts;
    while (!pending.isEmpty() && framedParts.isEmpty()) {
        const QJsonObject layer = pending.takeAt(0).toObject();
        for (const auto& child : layer.value("children").toArray()) pending.append(child);
        if (layer.value("name").toString() != QLatin1String("div.framed-picture")) continue;
        for (const auto& child : layer.value("children").toArray()) framedParts.append(child.toObject().value("name").toString());
    }
    EXPECT_EQ(framedParts, (QStringList{"div.framed-picture shadow", "div.framed-picture", "div.framed-picture picture",
                                        "div.framed-picture border"}));
    // The gradients as both readers find them: type, angle (degrees
    // counter-clockwise from the right) and stops (colour, location).
    const auto agPsd = leavesRead(
        runReader(QStringLiteral("node"), {QStringLiteral(TESSARY_READERS_DIR "/ag_psd_read.js"), capture.psdPath}));
    const auto psdTools = leavesRead(
        PsdTools::read(capture.psdPath));
    struct Stop {
        std::array<int, 3> color;
        double location;
    };
    const struct {
        const char* name;
        const char* agStyle;
        const char* psdToolsType;
        double angle;
        std::vector<Stop> stops;
    } gradients[] = {
        {"div.two-stops", "linear", "Lnr ", 60, {{{255, 112, 67}, 0}, {{126, 87, 194}, 1}}},
        {"div.three-stops", "linear", "Lnr ", -45, {{{38, 198, 218}, 0}, {{255, 245, 157}, 0.4}, {{236, 64, 122}, 1}}},
        {"div.to-bottom", "linear", "Lnr ", -90, {{{255, 255, 255}, 0}, {{144, 202, 249}, 1}}},
        {"div.radial", "radial", "Rdl ", 0, {{{255, 253, 231}, 0}, {{255, 143, 0}, 1}}},
    };
    for (const auto& g : gradients) {
        const QJsonObject ag = agPsd.at(g.name).value("shape").toObject().value("gradient").toObject();
        const QJsonObject pt = psdTools.at(g.name).value("shape").toObject().value("gradient").toObject();
        EXPECT_EQ(ag.value("style").toString(), g.agStyle) << g.name;
        EXPECT_EQ(pt.value("type").toString(), g.psdToolsType) << g.name;
        EXPECT_NEAR(ag.value("angle").toDouble(), g.angle, 1e-3) << g.name;
        EXPECT_NEAR(pt.value("angle").toDouble(), g.angle, 1e-3) << g.name;
        const QJsonArray agStops = ag.value("stops").toArray();
        const QJsonArray ptStops = pt.value("stops").toArray();
        ASSERT_EQ(agStops.size(), qsizetype(g.stops.size())) << g.name;
        ASSERT_EQ(ptStops.size(), qsizetype(g.stops.size())) << g.name;
        for (std::size_t i = 0; i < g.stops.size(); ++i) {
            const QJsonObject a = agStops.at(i).toObject();
            const QJsonObject c = a.value("color").toObject();
            EXPECT_EQ((std::array<int, 3>{c.value("r").toInt(), c.value("g").toInt(), c.value("b").toInt()}), g.stops[i].color) << g.name << " stop " << i;
            EXPECT_NEAR(a.value("location").toDouble(), g.stops[i].location, 1e-3) << g.name << " stop " << i;
            EXPECT_NEAR(ptStops.at(i).toObject().value("location").toDouble() / 4096, g.stops[i].location, 1e-3) << g.name << " stop " << i;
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

namespace {

// How many leaves hold at least one opaque pixel of exactly this colour.
int leavesShowing(const TSPage& page, std::array<int, 3> colour)
{
    int count = 0;
    for (const LayerPtr& l : page.allLayers()) {
        const BitmapPtr image = l->isGroup() ? nullptr : l->image();
        if (!image || image->width() == 0 || image->height() == 0) continue;
        bool found = false;
        for (int64_t y = 0; y < image->height() && !found; ++y)
            for (int64_t x = 0; x < image->width() && !found; ++x) {
                const uint8_t* p = image->row(y) + 4 * x;
                found = p[3] == 255 && p[0] == colour[0] && p[1] == colour[1] && p[2] == colour[2];
            }
        count += found;
    }
    return count;
}

// While an element is rendered, everything else stays unseen, whatever the
// page says of visibility: painting that the page makes visible inside
// hidden parents, inside SVG and frames, generated content and markers that
// are visible in hidden elements. Each colour below is painted by one
// element only (collapsed borders by each cell), so it must be in that many
// layers, batched or one at a time.
TEST(CaptureTree, EachPaintingIsInOneLayerOnly)
{
    for (const bool oneAtATime : {false, true}) {
        CaptureSettings settings;
        settings.oneAtATime = oneAtATime;
        const CaptureResult capture = captureFixture(QStringLiteral("hiding.html"), settings);
        ASSERT_FALSE(capture.error) << capture.error->debugDescription().toStdString();
        const struct {
            const char* what;
            std::array<int, 3> colour;
            int layers = 1;
        } paintings[] = {
            {"an SVG shape made visible", {255, 0, 255}},
            {"HTML in SVG made visible", {255, 136, 0}},
            {"a frame's page", {0, 255, 255}},
            {"a box made visible in a hidden parent", {255, 255, 0}},
            {"a box made visible with !important", {255, 0, 136}},
            {"generated content made visible", {0, 255, 0}, 1},
            {"a marker made visible", {0, 136, 255}, 1},
            {"collapsed table borders, a part in each cell", {136, 0, 255}, 4},
        };
        for (const auto& p : paintings)
            EXPECT_EQ(leavesShowing(*capture.page, p.colour), p.layers) << p.what << (oneAtATime ? " (one at a time)" : " (batched)");
    }
}

} // namespace
