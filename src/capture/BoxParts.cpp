#include "capture/BoxParts.h"

#include "capture/ShapeLayerExtraction.h"

BoxParts boxPartsFor(const std::optional<BoxFacts>& facts, double scale)
{
    BoxParts parts;
    parts.boxShape = facts;
    if (!facts) return parts;
    const bool borderApart = ::borderApart(*facts);
    // A box with nothing apart, or that no shape would hold, is rendered as
    // the page paints it.
    if (!(facts->shadow || facts->picture || borderApart) || !layerShapeFor(*facts, scale)) return parts;
    parts.box = borderApart ? BoxPart::FillAlone : BoxPart::BoxAlone;
    if (borderApart) {
        parts.border = borderPart(*facts);
        parts.boxShape = fillPart(*facts);
    }
    parts.shadow = parts.boxShape->shadow;
    parts.picture = parts.boxShape->picture;
    return parts;
}
