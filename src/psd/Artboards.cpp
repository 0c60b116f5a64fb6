/*
 * Places several boards side by side in one document, each board becoming an artboard group.
 * document sums the widths and the gaps between boards, and takes the tallest height. It then
 * moves each board's children into a new group, shifts their leaves right by the running offset
 * and attaches an artboard block covering the board's area. block writes that descriptor field by
 * field, in the same key order and types that ArtboardInfo composes through Descriptor.
 */
#include "psd/Artboards.h"

#include "psd/ByteWriter.h"
#include "psd/FourCC.h"
#include "psd/LayerInfoBlock.h"

#include <algorithm>

namespace {

constexpr int descriptorVersion = 16;
constexpr int whiteBackground = 1;

// Moves every leaf below `layer` by `dx` pixels.
void shift(TSLayer& layer, double dx)
{
    // Only leaves are moved: a group's position is derived from its children's content rectangles,
    // so groups are walked and never shifted themselves.
    if (!layer.isGroup()) {
        const Point at = layer.position();
        layer.setPosition({at.x + dx, at.y});
        return;
    }
    for (const LayerPtr& child : *layer.children()) shift(*child, dx);
}

} // namespace

ImagePtr Artboards::document(const std::vector<Board>& boards, int gap)
{
    int32_t width = 0;
    int32_t height = 0;
    for (const Board& board : boards) {
        width += board.image->width();
        height = std::max(height, board.image->height());
    }
    // Gaps fall only between boards: three boards 100, 200 and 300 wide with gap 50 give 600 + 2 ×
    // 50 = 700. With no boards, max(0, -1) keeps the width at 0 instead of subtracting a gap.
    width += gap * std::max(0, int(boards.size()) - 1);
    auto document = std::make_shared<TSImage>(Size{double(width), double(height)});
    int32_t left = 0;
    for (const Board& board : boards) {
        auto group = std::make_shared<TSLayerGroup>(board.name);
        // The children move rather than being shared: the group takes the list and the board's
        // image is emptied, so no layer stays in two trees.
        group->setChildren(*board.image->children());
        board.image->setChildren({});
        shift(*group, left);
        // Each artboard starts at the top at the board's offset: with the sizes above, the second
        // board's rect starts at x 150 (100 + gap 50), the third at x 400.
        const Rect rect{double(left), 0, double(board.image->width()), double(board.image->height())};
        group->additionalLayerInformation().push_back(block(rect));
        document->add(group);
        left += board.image->width() + gap;
    }
    return document;
}

QByteArray Artboards::block(const Rect& rect)
{
    QByteArray data;
    ByteWriter w(data);
    // A stand-alone descriptor starts with its version, here the same 16 that Descriptor::version
    // holds.
    w.appendUInt32Big(descriptorVersion);
    w.appendUnicode16StringWithLength(QString());          // descriptor name
    w.appendIDString(QStringLiteral("artboard"));          // class ID
    // This count must equal the items written below: artboardRect, guideIndeces,
    // artboardPresetName, Clr and artboardBackgroundType; a mismatch would misalign everything
    // after it.
    w.appendUInt32Big(5);                                  // item count
    w.appendIDString(QStringLiteral("artboardRect"));
    w.appendCString(FourCC::typeObject);
    w.appendUnicode16StringWithLength(QString());          // rectangle's name
    w.appendIDString(QStringLiteral("classFloatRect"));    // rectangle's class ID
    // The nested rectangle's four doubles follow, edges rather than size.
    w.appendUInt32Big(4);                                  // rectangle's item count
    w.appendIDString(QStringLiteral("Top "));
    w.appendCString(FourCC::typeDouble);
    w.appendDouble(rect.y);
    w.appendIDString(QStringLiteral("Left"));
    w.appendCString(FourCC::typeDouble);
    w.appendDouble(rect.x);
    w.appendIDString(QStringLiteral("Btom"));
    w.appendCString(FourCC::typeDouble);
    w.appendDouble(rect.bottom());
    w.appendIDString(QStringLiteral("Rght"));
    w.appendCString(FourCC::typeDouble);
    w.appendDouble(rect.right());
    w.appendIDString(QStringLiteral("guideIndeces"));
    w.appendCString(FourCC::typeList);
    w.appendUInt32Big(0);                                  // guide count
    w.appendIDString(QStringLiteral("artboardPresetName"));
    w.appendCString(FourCC::typeText);
    w.appendUnicode16StringWithLength(QString());
    w.appendIDString(QStringLiteral("Clr "));
    w.appendCString(FourCC::typeObject);
    w.appendUnicode16StringWithLength(QString());          // colour's name
    w.appendIDString(QStringLiteral("RGBC"));              // colour's class ID
    // Three channels, each 255, that is white on the 0 to 255 scale; there is no alpha item.
    w.appendUInt32Big(3);                                  // colour's item count
    w.appendIDString(QStringLiteral("Rd  "));
    w.appendCString(FourCC::typeDouble);
    w.appendDouble(255.0);
    w.appendIDString(QStringLiteral("Grn "));
    w.appendCString(FourCC::typeDouble);
    w.appendDouble(255.0);
    w.appendIDString(QStringLiteral("Bl  "));
    w.appendCString(FourCC::typeDouble);
    w.appendDouble(255.0);
    w.appendIDString(QStringLiteral("artboardBackgroundType"));
    w.appendCString(FourCC::typeLong);
    // A "long" item is a 32-bit big-endian integer, so appendUInt32Big is its encoding.
    w.appendUInt32Big(whiteBackground);
    return LayerInfoBlock::block(FourCC::artboard, data);
}

QString Artboards::name(int width, int height, bool fullHeight)
{
    // A full-height board shows an infinity sign for its height, "1280 × ∞"; otherwise both
    // numbers, "1280 × 800".
    return fullHeight ? QStringLiteral("%1 \u00d7 \u221e").arg(width) : QStringLiteral("%1 \u00d7 %2").arg(width).arg(height);
}
