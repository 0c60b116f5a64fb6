/*
 * Manages a layer's bitmap and diagnostics. The image and position share one mutex, so autocrop,
 * setImage and readers see them as a pair. contentRect and description build on the virtual
 * image() and position(), so groups reuse them. layerString recurses through children() to dump a
 * subtree.
 */
#include "model/TSLayer.h"

#include "model/StringAdditions.h"

#include <cmath>

TSLayer::TSLayer(BitmapPtr image)
    : image_(std::move(image))
{
}

bool TSLayer::empty() const
{
    const BitmapPtr bitmap = image();
    if (!bitmap) return true;
    // Both sides must be below 1: a 0 × 5 bitmap is not empty.
    return bitmap->width() < 1 && bitmap->height() < 1;
}

void TSLayer::autocrop()
{
    const BitmapPtr bitmap = storedImage();
    const Rect visible = bitmap ? bitmap->boundingRect() : Rect{};
    // A zero-size visible rectangle means the bitmap is fully transparent.
    if (visible.width == 0 && visible.height == 0) {
        setImage(nullptr);
        return;
    }
    BitmapPtr cropped = bitmap->crop(visible);
    // The crop is done outside the lock; only the swap is locked, so image and position change
    // together for readers.
    std::lock_guard lock(pixelsLock_);
    image_ = std::move(cropped);
    position_ = {position_.x + visible.x, position_.y + visible.y};
}

Rect TSLayer::contentRect() const
{
    const Point at = position();
    const BitmapPtr bitmap = image();
    if (!bitmap) return {at.x, at.y, 0, 0};
    return {at.x, at.y, bitmap->size().width, bitmap->size().height};
}

QString TSLayer::withAlphaNote(const QString& label) const
{
    if (!(opacity_ < 1.0f)) return label;
    // An opacity of 0.456 rounds to 46, giving "label (alpha:46%)".
    const long percent = std::lround(opacity_ * 100.0f);
    return QStringLiteral("%1 (alpha:%2%)").arg(label).arg(percent);
}

QString TSLayer::description() const
{
    QString label = name_;
    if (storedImage()) label = QStringLiteral("%1 %2").arg(name_, contentRect().toString());
    return withAlphaNote(label);
}

QString TSLayer::layerString() const
{
    QString out;
    appendLayerString(out, 0);
    return out;
}

void TSLayer::appendLayerString(QString& out, int depth) const
{
    // At depth 2 the line starts with two tabs, then "- ".
    out += times(QStringLiteral("\t"), depth) + QStringLiteral("- ") + description();
    const LayerList* kids = children();
    if (!kids) return;
    for (const LayerPtr& child : *kids) {
        out += QLatin1Char('\n');
        child->appendLayerString(out, depth + 1);
    }
}

void TSLayer::setImage(BitmapPtr image)
{
    std::lock_guard lock(pixelsLock_);
    image_ = std::move(image);
}

BitmapPtr TSLayer::storedImage() const
{
    std::lock_guard lock(pixelsLock_);
    return image_;
}

Point TSLayer::position() const
{
    std::lock_guard lock(pixelsLock_);
    return position_;
}

void TSLayer::setPosition(Point position)
{
    std::lock_guard lock(pixelsLock_);
    position_ = position;
}
