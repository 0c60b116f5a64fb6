/*
 * Connects the capture code to the script installed in the page. Every page-side call goes through
 * call(), which addresses the installed instance and allows time in proportion to the node count.
 * That count is zero until createLayers has read it, so earlier calls get only the default bound.
 * create() must succeed before any other call, since it installs the scripts. createLayers builds
 * the layer tree and records each element's parent. The remaining methods either make the page
 * show chosen parts for a screenshot or read facts back as JSON.
 */
#include "capture/PageScript.h"

#include "capture/StackingOrder.h"
#include "engine/WebView.h"

#include <map>

namespace {

// The page-side instance of the preparation script's Tessary.
const char* const kInstance = "__hw_RkBa5J__";

// A missing key takes the same default as the matching ElementFacts field.
ElementFacts factsFrom(const nlohmann::json& r)
{
    ElementFacts f;
    f.index = r.value("index", -1);
    f.tagName = QString::fromStdString(r.value("tag", std::string()));
    f.name = QString::fromStdString(r.value("name", std::string()));
    f.opacity = r.value("opacity", 1.0f);
    f.zIndex = r.value("zIndex", 0);
    f.zIndexAuto = r.value("zIndexAuto", true);
    f.stackingContext = r.value("stackingContext", false);
    f.positioned = r.value("positioned", false);
    f.html = r.value("html", true);
    f.blendMode = QString::fromStdString(r.value("blendMode", std::string("normal")));
    f.backdropFilter = r.value("backdropFilter", false);
    return f;
}

// A missing coordinate reads as 0, so an absent rectangle becomes an empty one at the origin.
Rect rectFrom(const nlohmann::json& r)
{
    return {r.value("x", 0.0), r.value("y", 0.0), r.value("width", 0.0), r.value("height", 0.0)};
}

// Only a string counts. A missing key, null or number gives an empty QString, where json::value
// would throw on a type mismatch.
QString text(const nlohmann::json& j, const char* key)
{
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace

PageScript::PageScript(WebView& view)
    : view_(view)
{
}

// Preparation runs before the object is handed out, so a PageScript that exists has its instance
// installed, unless the page moved to another document since.
Result<std::unique_ptr<PageScript>> PageScript::create(WebView& view)
{
    auto script = std::make_unique<PageScript>(view);
    if (Status prepared = script->prepare(); !prepared) return prepared.error();
    return script;
}

// Work on the page grows with its size: a call may take the usual time
// plus a little per node of the document, so that no big page meets a
// bound meant for a script that stopped responding.
Result<nlohmann::json> PageScript::call(const QString& method, nlohmann::json arguments)
{
    // Before createLayers has stored the node count, nodes_ is 0 and the bound is just the view's
    // default.
    const auto bound = view_.defaultTimeout() + kTimePerNode * nodes_;
    return view_.callPageFunction({QLatin1String(kInstance), method, std::move(arguments)}, bound);
}

// The console bridge, our jQuery, then the script that takes it over and
// gives the page back its own jQuery and $, and the rest of ours.
QStringList PageScript::scriptNames()
{
    return {QStringLiteral("console_log"), QStringLiteral("jquery"), QStringLiteral("tessary"), QStringLiteral("layers"),
            QStringLiteral("show"), QStringLiteral("measure"), QStringLiteral("facts"), QStringLiteral("paint_order")};
}

void PageScript::preload(WebView& view)
{
    // Only starts loading the scripts; prepare() still checks whether they arrived in the current
    // document.
    view.loadPageScriptsInBackground(scriptNames());
}

Status PageScript::prepare()
{
    // An instance that is already installed means an earlier prepare() already did the rest,
    // scrollbars included.
    auto found = view_.callPageFunction({WebView::engineObjectName(), QStringLiteral("defined"), nlohmann::json::array({kInstance})});
    if (!found) return found.error();
    if (*found == true) return {};
    // Loaded ahead (preload) unless the page went on to another document since.
    auto loaded = view_.callPageFunction({WebView::engineObjectName(), QStringLiteral("defined"), nlohmann::json::array({"Tessary"})});
    if (!loaded) return loaded.error();
    // The scripts are loaded here, and waited for, only when the preloaded ones are missing.
    if (*loaded != true)
        if (Status s = view_.loadPageScripts(scriptNames()); !s) return s;
    // The script's install function creates the instance under the fixed name that every later
    // call addresses.
    if (auto s = view_.callPageFunction({QStringLiteral("Tessary"), QStringLiteral("install"), nlohmann::json::array({kInstance})}); !s) return s.error();
    // Its status is the result of preparation as a whole, so failing to hide the scrollbars fails
    // create().
    return view_.disableScrollbars();
}

// A non-string reply, such as null, means the page has recorded no error.
Result<std::optional<QString>> PageScript::errors()
{
    auto error = call(QStringLiteral("errors"));
    if (!error) return error.error();
    if (!error->is_string()) return std::optional<QString>();
    return std::optional<QString>(QString::fromStdString(error->get<std::string>()));
}

// Layer records must come parent-first: a record whose parent has not been seen yet is attached to
// the root. Handles with no record in between keep -1 in parentElement_.
Status PageScript::createLayers(TSPage& root)
{
    auto nodes = call(QStringLiteral("nodeCount"));
    if (!nodes) return nodes.error();
    // Stored before the second call, so createLayers itself already gets the per-node time.
    nodes_ = nodes->is_number_integer() ? nodes->get<int64_t>() : 0;
    auto records = call(QStringLiteral("createLayers"));
    if (!records) return records.error();
    std::map<int, std::shared_ptr<TSPageLayer>> byIndex;
    for (const nlohmann::json& record : *records) {
        auto layer = std::make_shared<TSPageLayer>(factsFrom(record));
        const int parentIndex = record.value("parent", -1);
        if (layer->element() >= int(parentElement_.size())) parentElement_.resize(layer->element() + 1, -1);
        parentElement_[layer->element()] = parentIndex;
        const auto parent = byIndex.find(parentIndex);
        if (parent == byIndex.end())
            root.add(layer);
        else
            parent->second->add(layer);
        byIndex[layer->element()] = layer;
    }
    // Both steps work on the finished tree, after every record has been placed.
    bubbleUpLayersIntoStackingContexts(root);
    sortByZIndex(root);
    return {};
}

// The list is sent as a single argument, an array of element handles.
Status PageScript::show(const std::vector<int>& elements)
{
    auto shown = call(QStringLiteral("show"), nlohmann::json::array({elements}));
    if (!shown) return shown.error();
    return {};
}

Status PageScript::showBackdrop(int element, const std::vector<int>& below)
{
    auto shown = call(QStringLiteral("showBackdrop"), nlohmann::json::array({element, below}));
    if (!shown) return shown.error();
    return {};
}

Status PageScript::showShape(int element)
{
    auto shown = call(QStringLiteral("showShape"), nlohmann::json::array({element}));
    if (!shown) return shown.error();
    return {};
}

// Missing keys give an empty plan. Missing fields in a move default to -1, and non-integer entries
// in the flattened list are dropped.
Result<PaintOrderPlan> PageScript::paintOrderPlan()
{
    auto reply = call(QStringLiteral("paintOrderPlan"));
    if (!reply) return reply.error();
    PaintOrderPlan plan;
    for (const nlohmann::json& m : reply->value("moves", nlohmann::json::array()))
        plan.moves.push_back({m.value("element", -1), m.value("wholeGroup", false), m.value("before", -1)});
    for (const nlohmann::json& f : reply->value("flattened", nlohmann::json::array()))
        if (f.is_number_integer()) plan.flattened.push_back(f.get<int>());
    return plan;
}

Status PageScript::showFlattened(int element)
{
    auto shown = call(QStringLiteral("showFlattened"), nlohmann::json::array({element}));
    if (!shown) return shown.error();
    return {};
}

// BoxPart values are sent to the page by name; the switch falls back to "boxAlone".
Status PageScript::showPart(const std::vector<int>& elements, BoxPart part)
{
    const char* name = "boxAlone";
    switch (part) {
    case BoxPart::BoxAlone: break;
    case BoxPart::FillAlone: name = "fillAlone"; break;
    case BoxPart::BorderAlone: name = "borderAlone"; break;
    case BoxPart::ShadowAlone: name = "shadowAlone"; break;
    case BoxPart::PictureAlone: name = "pictureAlone"; break;
    }
    auto shown = call(QStringLiteral("showPart"), nlohmann::json::array({elements, name}));
    if (!shown) return shown.error();
    return {};
}

// Each reply's box and overflow form the element's bounds, and a separate rectangle forms its
// extent; any field left out reads as zero, false or empty.
Result<std::vector<ElementExtent>> PageScript::measureAll()
{
    auto measured = call(QStringLiteral("measureAll"));
    if (!measured) return measured.error();
    std::vector<ElementExtent> out;
    out.reserve(measured->size());
    for (const nlohmann::json& m : *measured) {
        ElementExtent e;
        e.bounds = {rectFrom(m.value("box", nlohmann::json::object())), m.value("overflow", 0.0)};
        e.extent = rectFrom(m.value("extent", nlohmann::json::object()));
        e.empty = m.value("empty", false);
        e.alone = text(m, "alone");
        e.pinned = m.value("pinned", false);
        out.push_back(e);
    }
    return out;
}

// Gives -1 for a root element, a negative handle or a handle never seen by createLayers.
int PageScript::parentOf(int element) const
{
    return element >= 0 && element < int(parentElement_.size()) ? parentElement_[element] : -1;
}

// Replies are paired with elements by position. A short reply is padded with nothing, so three
// elements and two replies leave the third empty.
Result<std::vector<std::optional<TextFacts>>> PageScript::textFacts(const std::vector<int>& elements)
{
    auto infos = call(QStringLiteral("textFacts"), nlohmann::json::array({elements}));
    if (!infos) return infos.error();
    std::vector<std::optional<TextFacts>> out;
    for (std::size_t i = 0; i < elements.size() && i < infos->size(); ++i) out.push_back(textFactsFrom((*infos)[i], elements[i]));
    out.resize(elements.size());
    return out;
}

// The result is sized to the request first, so a missing or non-object reply leaves that element's
// entry empty.
Result<std::vector<std::optional<BoxFacts>>> PageScript::boxFacts(const std::vector<int>& elements)
{
    auto infos = call(QStringLiteral("boxFacts"), nlohmann::json::array({elements}));
    if (!infos) return infos.error();
    std::vector<std::optional<BoxFacts>> out(elements.size());
    for (std::size_t i = 0; i < elements.size() && i < infos->size(); ++i) {
        const nlohmann::json& info = (*infos)[i];
        if (!info.is_object()) continue;
        BoxFacts f;
        f.plain = info.value("plain", true);
        f.box = rectFrom(info.value("box", nlohmann::json::object()));
        f.background = text(info, "background");
        f.backgroundImage = text(info, "backgroundImage");
        f.shadow = info.value("shadow", false);
        f.picture = info.value("picture", false);
        f.borderWidth = info.value("borderWidth", 0.0);
        f.borderColor = text(info, "borderColor");
        f.borderSide = text(info, "borderSide");
        // The radii are read as four corners of two axes each; any missing or non-number value
        // keeps the field's default.
        const nlohmann::json radii = info.value("radii", nlohmann::json::array());
        for (std::size_t c = 0; c < 4 && c < radii.size(); ++c)
            for (std::size_t axis = 0; axis < 2 && axis < radii[c].size(); ++axis)
                if (radii[c][axis].is_number()) f.radii[c][axis] = radii[c][axis].get<double>();
        out[i] = f;
    }
    return out;
}

// Showing and measuring happen in one page call. Text facts are read only when asked for, and
// otherwise stay empty.
Result<PageScript::Shown> PageScript::showAndMeasure(const TSPageLayer& layer, bool withText)
{
    auto reply = call(QStringLiteral("showAndMeasure"), nlohmann::json::array({layer.element(), withText}));
    if (!reply) return reply.error();
    const nlohmann::json bounds = reply->value("bounds", nlohmann::json::object());
    Shown shown{ElementBounds{rectFrom(bounds), bounds.value("overflow", 0.0)}, std::nullopt};
    if (withText) shown.text = textFactsFrom(reply->value("text", nlohmann::json()), layer.element());
    return shown;
}

// The font name is not in the page's reply. It takes one more engine query per element, through
// fontNameFor.
std::optional<TextFacts> PageScript::textFactsFrom(const nlohmann::json& info, int element)
{
    if (!info.is_object()) return std::nullopt;
    TextFacts f;
    f.text = text(info, "text");
    for (const nlohmann::json& line : info.value("lines", nlohmann::json::array())) f.lines.push_back(rectFrom(line));
    f.box = rectFrom(info.value("box", nlohmann::json::object()));
    f.color = text(info, "color");
    f.lineHeight = text(info, "lineHeight");
    f.fontSize = info.value("fontSize", 0.0);
    f.fontFamily = text(info, "fontFamily");
    f.postScriptName = fontNameFor(element);
    f.textAlign = text(info, "textAlign");
    f.direction = text(info, "direction");
    f.letterSpacing = text(info, "letterSpacing");
    f.decorationLine = text(info, "decorationLine");
    f.textTransform = text(info, "textTransform");
    f.fontVariantCaps = text(info, "fontVariantCaps");
    return f;
}

// The PostScript name of the font the engine used for the element's text;
// empty when the engine cannot tell.
QString PageScript::fontNameFor(int element)
{
    // The query goes to the engine, not through call(), and addresses the installed instance's
    // element function, so it gets no per-node time bound.
    return view_.platformFontName({QLatin1String(kInstance), QStringLiteral("element"), nlohmann::json::array({element})});
}
