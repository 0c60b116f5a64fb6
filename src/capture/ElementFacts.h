#pragma once

#include <QString>

// What the page reports about one element when its layer is made: enough to
// name the layer and to place it in the page's painting order without asking
// the page again.
struct ElementFacts {
    int index = -1;          // the page-side handle of the element
    QString tagName;         // as the page reports it (upper case in HTML)
    QString name;            // the layer name
    float opacity = 1.0f;    // the element's own opacity
    int zIndex = 0;          // effective z-index; 0 when "auto" or not applicable
    bool zIndexAuto = true;  // z-index is "auto" (or does not apply)
    bool stackingContext = false; // the element forms a stacking context
    bool positioned = false; // position is not static
    bool html = true;        // an HTML element (its inside is walked)
    QString blendMode;       // the computed mix-blend-mode ("normal", "multiply", ...)
    bool backdropFilter = false; // the element filters what lies behind it
};
