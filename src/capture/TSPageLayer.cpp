/*
 * Builds an element's layer group from the facts the page reported, and answers the stacking
 * questions StackingOrder asks of it.
 */
#include "capture/TSPageLayer.h"

#include "capture/CssBlendMode.h"

TSPageLayer::TSPageLayer(ElementFacts facts)
    : facts_(std::move(facts))
{
    setName(facts_.name);
    setOpacity(facts_.opacity);
    setBlendMode(blendModeFromCss(facts_.blendMode));
    setIsolated(facts_.stackingContext);
}

bool TSPageLayer::stackingContext() const
{
    // BODY counts as a context for bubbling, but isolation uses the facts alone, so the body is
    // isolated only when it forms a context.
    return facts_.tagName == QLatin1String("BODY") || facts_.stackingContext;
}

bool TSPageLayer::paintsAboveInFlowContent() const
{
    return facts_.zIndex != 0 || facts_.positioned || facts_.stackingContext;
}
