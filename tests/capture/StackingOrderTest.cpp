/*
 * Builds small element trees, runs the two stacking passes over them and checks the painting order
 * they leave. build turns each El into a TSPageLayer from its ElementFacts. ordered puts that tree
 * in a page, calls bubbleUpLayersIntoStackingContexts and then sortByZIndex, and prints the root's
 * subtree, so each case compares a single string.
 */
#include "capture/StackingOrder.h"
#include "model/TSImage.h"
#include "capture/TSPageLayer.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// A compact way to describe an element: name, then its CSS facts.
struct El {
    QString name;
    std::optional<int> z; // nullopt: auto
    bool positioned = false;
    bool otherContext = false; // opacity, transform, fixed position...
    std::vector<El> children;
    QString tag = QStringLiteral("DIV");
};

// A set z-index makes the element both positioned and a stacking context, even at z-index 0 and
// without the positioned flag; without one, zIndex is 0 and zIndexAuto marks it as auto.
PageLayerPtr build(const El& e)
{
    ElementFacts f;
    f.name = e.name;
    f.tagName = e.tag;
    f.zIndexAuto = !e.z;
    f.zIndex = e.z.value_or(0);
    f.positioned = e.positioned || e.z.has_value();
    f.stackingContext = e.z.has_value() || e.otherContext;
    auto layer = std::make_shared<TSPageLayer>(f);
    for (const El& child : e.children) layer->add(build(child));
    return layer;
}

// Builds the page, puts it in painting order and prints the tree as
// "name[child child]" so expectations read like the page.
QString ordered(const El& root)
{
    TSImage page({100, 100});
    page.add(build(root));
    // Bubbling runs before sorting: in the first case, top must already sit among body's children
    // before its z-index 10 can place it after c.
    bubbleUpLayersIntoStackingContexts(page);
    sortByZIndex(page);
    std::function<QString(const LayerPtr&)> print = [&](const LayerPtr& l) {
        QStringList kids;
        for (const LayerPtr& c : *l->children()) kids << print(c);
        return kids.isEmpty() ? l->name() : l->name() + "[" + kids.join(' ') + "]";
    };
    // The root El is the page's only child, so the first child is its layer.
    return print(page.children()->front());
}

El body(std::vector<El> children)
{
    return El{"body", std::nullopt, false, false, std::move(children), "BODY"};
}

El div(QString name, std::vector<El> children = {})
{
    return El{std::move(name), std::nullopt, false, false, std::move(children)};
}

El z(QString name, int zIndex, std::vector<El> children = {})
{
    return El{std::move(name), zIndex, true, false, std::move(children)};
}

El positioned(QString name, std::vector<El> children = {})
{
    return El{std::move(name), std::nullopt, true, false, std::move(children)};
}

El context(QString name, std::vector<El> children = {})
{
    return El{std::move(name), std::nullopt, false, true, std::move(children)};
}

// In the second case ctx, at z-index 0, is its own context: hi and lo stay inside it, lo before
// the in-flow x and y and hi after them. ctx itself paints after the in-flow after.
TEST(StackingOrder, PaintingOrderOfThePage)
{
    const struct {
        const char* name;
        El page;
        QString expected;
    } cases[] = {
        {"zIndexedLayerMovesAboveTheBodysContent",
            body({div("a", {div("b", {z("top", 10)})}), div("c")}), "body[a[b] c top]"},
        {"zIndexZeroKeepsItsZIndexedDescendants",
            body({z("ctx", 0, {div("x", {z("hi", 2), z("lo", -1)}), div("y")}), div("after")}),
            "body[after ctx[lo x y hi]]"},
        {"negativeZIndexGoesBelowTheInFlowContent", body({div("a"), z("under", -1), div("b")}), "body[under a b]"},
        {"equalZIndexKeepsDocumentOrder", body({z("first", 3), div("mid", {z("second", 3)}), z("third", 3)}),
            "body[mid first second third]"},
        {"positionedAutoPaintsAboveInFlowAndPassesItsChildrenOn",
            body({positioned("p", {z("inner", 1), div("kid")}), div("flow")}), "body[flow p[kid] inner]"},
        {"otherStackingContextsKeepTheirChildren",
            body({context("faded", {positioned("inner")}), div("flow")}), "body[flow faded[inner]]"},
        {"negativeInsideAContextStaysAboveTheContextsOwnBox",
            body({z("card", 1, {div("text"), z("shadow", -1)})}), "body[card[shadow text]]"},
        {"inFlowOrderIsUntouched", body({div("a", {div("a1"), div("a2")}), div("b")}), "body[a[a1 a2] b]"},
    };
    for (const auto& c : cases) EXPECT_EQ(ordered(c.page), c.expected) << c.name;
}

TEST(StackingOrder, RootElementIsTheContextOfLastResort)
{
    // The document element paints a background and so is the root; the body
    // below it has a z-index and no stacking context encloses it.
    El html = El{"html", std::nullopt, false, false,
        {El{"body", 5, true, false, {div("content")}, "BODY"}, div("footer")}, "HTML"};
    // No helper sets the HTML tag, so this root is spelled out; it has neither z-index nor
    // context, yet body with z-index 5 still ends up inside it, after footer.
    EXPECT_EQ(ordered(html), "html[footer body[content]]");
}

} // namespace
