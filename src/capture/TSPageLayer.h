#pragma once

#include "capture/ElementFacts.h"
#include "model/TSLayerGroup.h"

// The layer group of one page element: the element's own rendering becomes
// its lowest child, the groups of the element's descendants sit above it.
// The group takes the element's opacity and blend mode, and composites its
// children in isolation when the element forms a stacking context.
class TSPageLayer : public TSLayerGroup {
public:
    explicit TSPageLayer(ElementFacts facts);

    const ElementFacts& facts() const { return facts_; }
    int element() const { return facts_.index; }
    QString tagName() const { return facts_.tagName; }

    // Effective z-index, 0 for "auto".
    int zindex() const { return facts_.zIndex; }
    // The body, and every element that forms a stacking context in CSS.
    bool stackingContext() const;
    // Painted after the in-flow content of its stacking context: a
    // non-zero z-index, a positioned element, or a stacking context.
    bool paintsAboveInFlowContent() const;

private:
    ElementFacts facts_;
};

using PageLayerPtr = std::shared_ptr<TSPageLayer>;
