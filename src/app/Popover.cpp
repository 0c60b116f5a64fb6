/*
 * Places a frameless tool window that holds a view beside a point on a parent window, with a
 * margin, rounded corners and an optional arrow at the point. The static functions do the
 * geometry. automaticSide picks a side from the screen and the parent frame. attachedGeometry
 * turns the side, point and metrics into the window's rectangle and the view's rectangle inside
 * it. outline builds the shape that paintEvent fills and strokes, and that the window is masked to
 * when there is no compositor. The setters clamp the metrics in a chain and end in redisplay,
 * which places the window again; the event filter also calls redisplay when the parent window
 * moves or resizes.
 */
#include "app/Popover.h"

#include "app/WindowCompositing.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace {

using Side = Popover::Side;

bool arrowOnTop(Side side)
{
    // A side names where the box sits relative to the point, so a box below the point has its
    // arrow on its top edge.
    return side == Side::Below || side == Side::BelowLeftwards || side == Side::BelowRightwards;
}
bool arrowOnBottom(Side side)
{
    return side == Side::Above || side == Side::AboveLeftwards || side == Side::AboveRightwards;
}
bool arrowOnLeft(Side side)
{
    return side == Side::Right || side == Side::RightUpwards || side == Side::RightDownwards;
}
bool arrowOnRight(Side side)
{
    return side == Side::Left || side == Side::LeftUpwards || side == Side::LeftDownwards;
}

// The corner beside an arrow placed near one, as the box's rectangle corner.
QPointF cornerBesideArrow(const QRectF& box, Side side)
{
    // Rightwards and Downwards boxes extend away from an arrow that sits near their top-left
    // corner, and the other shifted sides work the same way. Centred sides have no such corner.
    switch (side) {
    case Side::RightDownwards:
    case Side::BelowRightwards: return box.topLeft();
    case Side::LeftDownwards:
    case Side::BelowLeftwards: return box.topRight();
    case Side::LeftUpwards:
    case Side::AboveLeftwards: return box.bottomRight();
    case Side::RightUpwards:
    case Side::AboveRightwards: return box.bottomLeft();
    default: return {};
    }
}

// The arrow's tip, on the box's edge before it is pushed out by the height.
QPointF arrowBaseCentre(const QRectF& box, Side side, double inset)
{
    // On shifted sides, the base centre is inset from the corner by arrowInset, so the base clears
    // the corner's rounding.
    switch (side) {
    case Side::Left: return {box.right(), box.center().y()};
    case Side::Below: return {box.center().x(), box.top()};
    case Side::Right: return {box.left(), box.center().y()};
    case Side::Above: return {box.center().x(), box.bottom()};
    case Side::LeftUpwards: return {box.right(), box.bottom() - inset};
    case Side::LeftDownwards: return {box.right(), box.top() + inset};
    case Side::RightUpwards: return {box.left(), box.bottom() - inset};
    case Side::RightDownwards: return {box.left(), box.top() + inset};
    case Side::AboveLeftwards: return {box.right() - inset, box.bottom()};
    case Side::AboveRightwards: return {box.left() + inset, box.bottom()};
    case Side::BelowLeftwards: return {box.right() - inset, box.top()};
    default: return {box.left() + inset, box.top()};
    }
}

} // namespace

double Popover::Metrics::arrowInset() const
{
    // This is the distance from the box corner to the arrow's centre. With a base of 20 and a
    // radius of 8, it is 18 when the corner is rounded and 10 when it is square.
    return arrowBaseWidth * 0.5 + (drawsRoundCornerBesideArrow ? cornerRadius : 0.0);
}

Popover::Geometry Popover::attachedGeometry(const QSizeF& viewSize, const QPointF& point, Side side, double distance,
                                            const Metrics& metrics)
{
    const double m = metrics.viewMargin;
    const double a = metrics.arrowHeight;
    // The view's rectangle is in window coordinates. It is offset by the margin on every side, and
    // also by the arrow's height on the side where the arrow sits.
    QRectF view(m, m, viewSize.width(), viewSize.height());
    double w = viewSize.width() + 2 * m;
    double h = viewSize.height() + 2 * m;
    if (arrowOnRight(side)) w += a;
    if (arrowOnLeft(side)) {
        w += a;
        view.translate(a, 0);
    }
    if (arrowOnBottom(side)) h += a;
    if (arrowOnTop(side)) {
        h += a;
        view.translate(0, a);
    }

    const double px = point.x();
    const double py = point.y();
    const double d = distance;
    const double i = metrics.arrowInset();
    QPointF origin;
    // Each origin places the arrow's tip at the given distance beyond the point. For Below, with a
    // 200x100 view, a margin of 10, an arrow of 12, the point (500,300) and a distance of 4, the
    // window is 220x132 at (390,304). The view sits at (10,22) inside it, and the tip lies on the
    // window's top edge, 4 pixels below the point.
    switch (side) {
    case Side::Left: origin = {px - w - d, py - h / 2}; break;
    case Side::Below: origin = {px - w / 2, py + d}; break;
    case Side::Right: origin = {px + d, py - h / 2}; break;
    case Side::Above: origin = {px - w / 2, py - h - d}; break;
    // Shifted sides line up the arrow's centre, which is inset i from the box corner, with the
    // point.
    case Side::LeftUpwards: origin = {px - w - d, py + i - h}; break;
    case Side::LeftDownwards: origin = {px - w - d, py - i}; break;
    case Side::RightUpwards: origin = {px + d, py + i - h}; break;
    case Side::RightDownwards: origin = {px + d, py - i}; break;
    case Side::AboveLeftwards: origin = {px - (w - i), py - h - d}; break;
    case Side::AboveRightwards: origin = {px - i, py - h - d}; break;
    case Side::BelowLeftwards: origin = {px - (w - i), py + d}; break;
    default: origin = {px - i, py + d}; break;
    }
    // frame is in screen coordinates; viewFrame is relative to that frame.
    return {QRectF(origin, QSizeF(w, h)), view};
}

Popover::Side Popover::automaticSide(const QSizeF& viewSize, const QPointF& point, double distance, const Metrics& metrics,
                                     const QRectF& screen, const QRectF& frame)
{
    // The box is measured without the arrow; the arrow's height is added to the distance instead.
    const double w = viewSize.width() + 2 * metrics.viewMargin;
    const double h = viewSize.height() + 2 * metrics.viewMargin;
    const double d = distance + metrics.arrowHeight;
    const double px = point.x();
    const double py = point.y();

    // Below is preferred. If the box would pass the screen's bottom edge, Right, Left and Above
    // are tried in that order, and the side stays Below if none of them fits.
    Side side = Side::Below;
    if (py + h + d > screen.bottom()) {
        if (px + w + d < screen.right())
            side = Side::Right;
        else if (px - w - d >= screen.left())
            side = Side::Left;
        else if (py - h - d > screen.top())
            side = Side::Above;
    }

    const double i = metrics.arrowInset();
    // A centred box that would stick out past the parent frame's edge is shifted to extend the
    // other way from the arrow, as long as it still fits on the screen. For example, when the
    // point is less than half a box width from the frame's left edge, Below becomes
    // BelowRightwards.
    if (side == Side::Below || side == Side::Above) {
        if (frame.left() > px - w / 2) {
            if (px + w - i < screen.right()) side = side == Side::Below ? Side::BelowRightwards : Side::AboveRightwards;
        } else if (px + w / 2 >= frame.right()) {
            if (px - w + i >= screen.left()) side = side == Side::Below ? Side::BelowLeftwards : Side::AboveLeftwards;
        }
    } else {
        // Left and Right work the same way: a centred box past the frame's bottom becomes Upwards,
        // and one past its top becomes Downwards.
        if (frame.bottom() < py + h / 2) {
            if (py - h + i > screen.top()) side = side == Side::Right ? Side::RightUpwards : Side::LeftUpwards;
        } else if (py - h / 2 <= frame.top()) {
            if (py + h - i <= screen.bottom()) side = side == Side::Right ? Side::RightDownwards : Side::LeftDownwards;
        }
    }
    return side;
}

QPainterPath Popover::outline(const QRectF& viewFrame, Side side, bool hasArrow, const Metrics& metrics)
{
    const double m = metrics.viewMargin;
    const QRectF box = viewFrame.adjusted(-m, -m, m, m);
    const double r = std::max(0.0, metrics.cornerRadius);
    QPainterPath path;
    path.addRoundedRect(box, r, r);
    // Only shifted sides have a corner beside the arrow. When that corner is not to be rounded, an
    // r by r square is united with it to square it off.
    if (!metrics.drawsRoundCornerBesideArrow && side != Side::Left && side != Side::Below && side != Side::Right && side != Side::Above) {
        const QPointF corner = cornerBesideArrow(box, side);
        QRectF square(0, 0, r, r);
        square.moveLeft(corner.x() == box.left() ? box.left() : box.right() - r);
        square.moveTop(corner.y() == box.top() ? box.top() : box.bottom() - r);
        QPainterPath squared;
        squared.addRect(square);
        path = path.united(squared);
    }
    if (!hasArrow) return path;

    const double half = metrics.arrowBaseWidth / 2;
    const double a = metrics.arrowHeight;
    const QPointF base = arrowBaseCentre(box, side, metrics.arrowInset());
    // The arrow's base reaches a pixel into the box, so that the union is
    // one outline and the border does not run across the arrow's base.
    constexpr double overlap = 1.0;
    QPolygonF arrow;
    // Each arrow is a triangle pointing away from the box, followed by a strip that reaches
    // overlap back into the box.
    if (arrowOnTop(side))
        arrow << QPointF(base.x() - half, base.y()) << QPointF(base.x(), base.y() - a) << QPointF(base.x() + half, base.y())
              << QPointF(base.x() + half, base.y() + overlap) << QPointF(base.x() - half, base.y() + overlap);
    else if (arrowOnBottom(side))
        arrow << QPointF(base.x() - half, base.y()) << QPointF(base.x(), base.y() + a) << QPointF(base.x() + half, base.y())
              << QPointF(base.x() + half, base.y() - overlap) << QPointF(base.x() - half, base.y() - overlap);
    else if (arrowOnLeft(side))
        arrow << QPointF(base.x(), base.y() - half) << QPointF(base.x() - a, base.y()) << QPointF(base.x(), base.y() + half)
              << QPointF(base.x() + overlap, base.y() + half) << QPointF(base.x() + overlap, base.y() - half);
    else
        arrow << QPointF(base.x(), base.y() - half) << QPointF(base.x() + a, base.y()) << QPointF(base.x(), base.y() + half)
              << QPointF(base.x() - overlap, base.y() + half) << QPointF(base.x() - overlap, base.y() - half);
    QPainterPath arrowPath;
    arrowPath.addPolygon(arrow);
    arrowPath.closeSubpath();
    return path.united(arrowPath);
}

Popover::Popover(QWidget* view, const QPointF& point, QWidget* parentWindow, Side side, double distance)
    : QWidget(parentWindow, Qt::Tool | Qt::FramelessWindowHint)
    , view_(view)
    , parentWindow_(parentWindow)
    , point_(point)
    , side_(side)
    , distance_(distance)
{
    // Translucency lets the area outside the outline show what lies beneath the window. Showing
    // without activation leaves the focus in the parent window.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The popover becomes the view's Qt parent, so the view is deleted with it.
    if (view_) view_->setParent(this);
    // Automatic is resolved once, here, against the parent's screen or the primary screen. With no
    // parent, the available screen area stands in for the frame.
    if (side_ == Side::Automatic) {
        const QSizeF viewSize = view_ ? QSizeF(view_->size()) : QSizeF();
        QScreen* screen = parentWindow_ && parentWindow_->screen() ? parentWindow_->screen() : QGuiApplication::primaryScreen();
        const QRectF visible = screen ? QRectF(screen->availableGeometry()) : QRectF();
        const QRectF frame = parentWindow_ ? QRectF(parentWindow_->frameGeometry()) : visible;
        side_ = automaticSide(viewSize, screenPoint(), distance_, metrics_, visible, frame);
    }
    // The point is in the parent's coordinates, so when the parent moves or resizes, the popover
    // is placed again.
    if (parentWindow_) parentWindow_->installEventFilter(this);
    updateWindowGeometry();
}

Popover::~Popover()
{
    if (parentWindow_) parentWindow_->removeEventFilter(this);
}

QPointF Popover::screenPoint() const
{
    // With no parent window, point_ is treated as a screen point.
    return parentWindow_ ? QPointF(parentWindow_->mapToGlobal(point_)) : point_;
}

void Popover::setPoint(const QPointF& point, Side side)
{
    point_ = point;
    // Automatic is not recomputed here; it becomes BelowRightwards.
    side_ = side == Side::Automatic ? Side::BelowRightwards : side;
    redisplay();
}

void Popover::setBorderWidth(double width)
{
    // The border is capped at the margin, because it is drawn inside the outline and a wider one
    // would cover the view.
    width = std::min(width, metrics_.viewMargin);
    if (width == borderWidth_) return;
    borderWidth_ = width;
    update();
}

void Popover::setViewMargin(double margin)
{
    margin = std::max(margin, 0.0);
    if (margin == metrics_.viewMargin) return;
    metrics_.viewMargin = margin;
    // Setting the radius again clamps it, and then the arrow width, against the new margin.
    setCornerRadius(metrics_.cornerRadius);
}

void Popover::setCornerRadius(double radius)
{
    // The limits use viewFrame_ from the last placement. The radius is capped so that two corners
    // and the arrow base fit along the box's shorter side: a 200x100 view with a margin of 10 and
    // a base of 20 gives (20+100-20)/2 = 50.
    const double shorter = std::min(viewFrame_.width(), viewFrame_.height());
    const double largest = (2 * metrics_.viewMargin + shorter - metrics_.arrowBaseWidth) * 0.5;
    metrics_.cornerRadius = std::max(0.0, std::min(radius, largest));
    setArrowBaseWidth(metrics_.arrowBaseWidth);
}

void Popover::setArrowBaseWidth(double width)
{
    const double shorter = std::min(viewFrame_.width(), viewFrame_.height());
    const double r = metrics_.cornerRadius;
    // The base may use what the box's shorter side leaves after one corner, or after two when the
    // corner beside the arrow is rounded. For that box side of 120 and a radius of 50, this is 20
    // when rounded and 70 when square.
    const double largest = 2 * metrics_.viewMargin + shorter - r - (metrics_.drawsRoundCornerBesideArrow ? r : 0.0);
    metrics_.arrowBaseWidth = std::max(0.0, std::min(width, largest));
    redisplay();
}

void Popover::setHasArrow(bool hasArrow)
{
    if (hasArrow == hasArrow_) return;
    hasArrow_ = hasArrow;
    // This only repaints; attachedGeometry reserves the arrow's space either way.
    update();
}

void Popover::setDrawsRoundCornerBesideArrow(bool draws)
{
    if (draws == metrics_.drawsRoundCornerBesideArrow) return;
    metrics_.drawsRoundCornerBesideArrow = draws;
    redisplay();
}

void Popover::updateWindowGeometry()
{
    const QSizeF viewSize = view_ ? QSizeF(view_->size()) : QSizeF();
    const Geometry g = attachedGeometry(viewSize, screenPoint(), side_, distance_, metrics_);
    viewFrame_ = g.viewFrame;
    // Whole pixels: the nearest origin keeps the arrow's tip on the point.
    setGeometry(QRect(g.frame.topLeft().toPoint(), g.frame.size().toSize()));
    // The view gets the smallest whole-pixel rectangle that covers its frame.
    if (view_) view_->setGeometry(viewFrame_.toAlignedRect());
    // Without a compositor the see-through parts would show black: the
    // window is cut to its outline instead (with hard edges).
    if (!screenIsComposited())
        setMask(QRegion(outline(viewFrame_, side_, hasArrow_, metrics_).toFillPolygon().toPolygon()));
    else if (!mask().isEmpty())
        clearMask();
    update();
}

void Popover::redisplay()
{
    // setGeometry can bring a resizeEvent that calls back into redisplay; this flag drops that
    // nested call.
    if (resizing_) return;
    resizing_ = true;
    updateWindowGeometry();
    resizing_ = false;
}

void Popover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = outline(viewFrame_, side_, hasArrow_, metrics_);
    // Clipping to the outline keeps the fill and the antialiased border inside the same shape.
    painter.setClipPath(path);
    painter.fillPath(path, background_);
    if (borderWidth_ > 0) {
        // Twice the width, half of it clipped away outside the box.
        QPen pen(borderColor_, 2 * borderWidth_);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(path, pen);
    }
}

void Popover::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    redisplay();
}

bool Popover::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only watched, not consumed; the base class's result is returned.
    if (watched == parentWindow_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) redisplay();
    return QWidget::eventFilter(watched, event);
}
