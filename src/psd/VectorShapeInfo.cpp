/*
 * Builds the layer info blocks that make a shape layer: a solid or gradient fill, a vector mask
 * tracing the shape's outline and, for a bordered shape, the stroke's content and style. data
 * picks the fill, then adds the bytes from vectorMaskData and, for a border, a content block and
 * the descriptor from strokeData. Points are stored as fractions of document_, so shape_ and
 * document_ together fix every coordinate.
 */
#include "psd/VectorShapeInfo.h"

#include "psd/ByteWriter.h"
#include "psd/ColorDescriptor.h"
#include "psd/Descriptor.h"
#include "psd/FourCC.h"
#include "psd/GradientFill.h"
#include "psd/LayerInfoBlock.h"

#include <cmath>
#include <optional>

namespace {

constexpr int vectorMaskVersion = 3;
constexpr int strokeStyleVersion = 2;

// Selectors, one written as the first two bytes of each path record.
enum PathRecord : uint16_t {
    closedSubpathLength = 0,
    closedSubpathKnotUnlinked = 2,
    pathFillRule = 6,
    initialFillRule = 8,
};
constexpr int combineOperation = 1;
// Every path record is 26 bytes: a 2-byte selector plus 24 bytes of data. Records that carry less
// are padded with increaseLengthBy.
constexpr int pathRecordSize = 26;

// A share of the document's side as a signed 8.24 fixed-point number.
int64_t fixedShare(double value, double side)
{
    // Scales the fraction by 2^24 and rounds. For example, x = 200 in an 800-wide document is
    // 0.25, which becomes 4194304.
    return int64_t(std::llround(value / side * double(1 << 24)));
}

void appendPoint(ByteWriter& w, Point p, Size document)
{
    // Each point is stored vertical coordinate first, then horizontal.
    w.appendUInt32Big(fixedShare(p.y, document.height));
    w.appendUInt32Big(fixedShare(p.x, document.width));
}

} // namespace

QByteArray VectorShapeInfo::vectorMaskData() const
{
    const std::vector<PathKnot> knots = shape_.outline();
    QByteArray data;
    ByteWriter w(data);
    w.appendUInt32Big(vectorMaskVersion);
    w.appendUInt32Big(0);                     // flags: not inverted, linked, enabled
    w.appendUInt16Big(pathFillRule);
    // The path fill rule record carries only its selector; increaseLengthBy fills the other 24
    // bytes.
    w.increaseLengthBy(pathRecordSize - 2);
    w.appendUInt16Big(initialFillRule);
    w.appendUInt16Big(0);                     // the mask starts empty
    // After the 2-byte selector and the 2-byte value, 22 bytes of the initial fill rule record
    // remain.
    w.increaseLengthBy(pathRecordSize - 4);
    w.appendUInt16Big(closedSubpathLength);
    // The whole outline goes into a single closed subpath. Its knot count is a 16-bit field.
    w.appendUInt16Big(int(knots.size()));     // knot count
    w.appendUInt16Big(combineOperation);      // the subpath adds its area
    w.appendUInt16Big(1);                     // even-odd filling
    w.appendUInt32Big(0);
    w.appendUInt32Big(0);                     // index of the path component
    // Pads the length record to 26 bytes: 2 + 2 + 2 + 2 + 4 + 4 + 10.
    w.increaseLengthBy(10);
    for (const PathKnot& knot : knots) {
        // One 26-byte record per knot: the selector, then three 8-byte points, which are the
        // control point before the anchor, the anchor and the control point after.
        w.appendUInt16Big(closedSubpathKnotUnlinked);
        appendPoint(w, knot.preceding, document_);
        appendPoint(w, knot.anchor, document_);
        appendPoint(w, knot.leaving, document_);
    }
    return data;
}

QByteArray VectorShapeInfo::strokeData() const
{
    QByteArray data;
    ByteWriter w(data);
    w.appendUInt32Big(Descriptor::version);
    // The stroke is always enabled. Fill counts as enabled only when the fill colour has some
    // alpha. Opacity is the border's alpha as a percentage, so 0.5 gives 50.
    Descriptor(QStringLiteral("strokeStyle"))
        .addLong(QStringLiteral("strokeStyleVersion"), strokeStyleVersion)
        .addBool(QStringLiteral("strokeEnabled"), true)
        .addBool(QStringLiteral("fillEnabled"), shape_.fill.alpha > 0)
        .addUnitFloat(QStringLiteral("strokeStyleLineWidth"), FourCC::unitPixels, shape_.borderWidth)
        .addUnitFloat(QStringLiteral("strokeStyleLineDashOffset"), FourCC::unitPoints, 0.0)
        .addDouble(QStringLiteral("strokeStyleMiterLimit"), 100.0)
        .addEnum(QStringLiteral("strokeStyleLineCapType"), QStringLiteral("strokeStyleLineCapType"),
                 QStringLiteral("strokeStyleButtCap"))
        .addEnum(QStringLiteral("strokeStyleLineJoinType"), QStringLiteral("strokeStyleLineJoinType"),
                 QStringLiteral("strokeStyleMiterJoin"))
        .addEnum(QStringLiteral("strokeStyleLineAlignment"), QStringLiteral("strokeStyleLineAlignment"),
                 QStringLiteral("strokeStyleAlignInside"))
        .addBool(QStringLiteral("strokeStyleScaleLock"), false)
        .addBool(QStringLiteral("strokeStyleStrokeAdjust"), false)
        .addList(QStringLiteral("strokeStyleLineDashSet"), {}) // no dashes
        .addEnum(QStringLiteral("strokeStyleBlendMode"), QStringLiteral("BlnM"), QStringLiteral("Nrml"))
        .addUnitFloat(QStringLiteral("strokeStyleOpacity"), FourCC::unitPercent, 100.0 * shape_.borderColor.alpha)
        .addObject(QStringLiteral("strokeStyleContent"),
                   ColorDescriptor::content(QStringLiteral("solidColorLayer"), shape_.borderColor))
        .addDouble(QStringLiteral("strokeStyleResolution"), 72.0)
        .appendTo(w);
    return data;
}

QByteArray VectorShapeInfo::data() const
{
    // The gradient is sized to the shape's box, not the document.
    const std::optional<GradientFill> gradient =
        shape_.gradient ? std::optional(GradientFill(*shape_.gradient, {shape_.box.width, shape_.box.height})) : std::nullopt;
    // An outline without fill keeps its border's colour as its (disabled)
    // fill: readers that draw a fill layer from its fill setting alone,
    // confined by its layer mask, then draw the border.
    const TextColor fill = shape_.fill.alpha <= 0 && shape_.hasBorder() ? shape_.borderColor : shape_.fill;
    // Block order matters: the fill comes first, then the vector mask, then (for a border) the
    // stroke content and the stroke.
    QByteArray out = gradient ? gradient->block() : LayerInfoBlock::solidColor(fill);
    out.append(LayerInfoBlock::block(FourCC::vectorMask, vectorMaskData()));
    // A shape without a border ends after its fill and mask.
    if (!shape_.hasBorder()) return out;
    // The stroke's content mirrors the fill just chosen: the gradient's descriptor, or the solid
    // colour. For an outline without fill, that colour is the border's.
    const Descriptor fillContent = gradient ? gradient->descriptor() : ColorDescriptor::content(QStringLiteral("null"), fill);
    out.append(LayerInfoBlock::block(FourCC::vectorStrokeContent, [&](ByteWriter& w) {
        // The kind of content is written as a string before its descriptor, and it matches the
        // fill block chosen above.
        w.appendCString(gradient ? FourCC::gradientFill : FourCC::solidColor); // what the content is
        w.appendUInt32Big(Descriptor::version);
        fillContent.appendTo(w);
    }));
    out.append(LayerInfoBlock::block(FourCC::vectorStroke, strokeData()));
    return out;
}
