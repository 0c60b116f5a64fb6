/*
 * Builds one document from several board images by moving each board's layers into a named group.
 * The group's leaves are shifted right to the board's place, and its artboard rectangle is
 * recorded. Each following board starts its width plus the gap further right.
 */
#include "model/Artboards.h"

#include <algorithm>

namespace {

// Moves every leaf below `layer` by `dx` pixels.
void shift(TSLayer& layer, double dx)
{
    // Only leaves are moved; groups are walked into and carry no position of their own here.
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
    // Example: boards 375 and 768 wide with gap 100 give 375 + 768 + 100 = 1243; no board, or a
    // single board, adds no gap.
    width += gap * std::max(0, int(boards.size()) - 1);
    auto document = std::make_shared<TSImage>(Size{double(width), double(height)});
    int32_t left = 0;
    for (const Board& board : boards) {
        auto group = std::make_shared<TSLayerGroup>(board.name);
        group->setChildren(*board.image->children());
        board.image->setChildren({});
        shift(*group, left);
        const Rect rect{double(left), 0, double(board.image->width()), double(board.image->height())};
        group->setArtboard(Artboard{rect});
        document->add(group);
        // The second board of the example above starts at 375 + 100 = 475.
        left += board.image->width() + gap;
    }
    return document;
}

QString Artboards::name(int width, int height, bool fullHeight)
{
    return fullHeight ? QStringLiteral("%1 \u00d7 \u221e").arg(width) : QStringLiteral("%1 \u00d7 %2").arg(width).arg(height);
}
