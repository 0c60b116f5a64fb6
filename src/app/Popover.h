#pragma once

#include <QBrush>
#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

// A frameless, translucent popover that shows one view inside a rounded box
// with an arrow whose tip points at a point of a parent window (or of the
// screen when there is no parent). The popover follows its parent window
// when that moves.
//
// Coordinates are Qt's: y grows downwards.
class Popover : public QWidget {
    Q_OBJECT

public:
    // Where the box lies relative to the point, and where the arrow sits on
    // it. The plain sides put the arrow in the middle of the box's edge; the
    // others put it near a corner, the box extending from there the way
    // named (LeftUpwards: the box lies left of the point and extends upwards
    // from the arrow).
    enum class Side {
        Left, Below, Right, Above,
        LeftUpwards, LeftDownwards, RightUpwards, RightDownwards,
        AboveLeftwards, AboveRightwards, BelowLeftwards, BelowRightwards,
        // Chosen when the popover is made, from the room left on the screen.
        Automatic
    };

    // The box's measurements, as the geometry needs them.
    struct Metrics {
        double viewMargin = 2.0;
        double arrowBaseWidth = 20.0;
        double arrowHeight = 16.0;
        double cornerRadius = 8.0;
        bool drawsRoundCornerBesideArrow = true;

        // How far the arrow's tip lies from the corner it sits beside.
        double arrowInset() const;
    };

    // Where the popover goes: its frame on the screen and the view's frame
    // inside it.
    struct Geometry {
        QRectF frame;
        QRectF viewFrame;
    };

    // The popover's frame for a view of `viewSize` whose arrow tip lies
    // `distance` away from `point` (screen coordinates) on `side` (any side
    // but Automatic).
    static Geometry attachedGeometry(const QSizeF& viewSize, const QPointF& point, Side side, double distance, const Metrics& metrics);
    // The side that keeps the popover on the visible `screen`, preferring
    // below; `frame` is the parent window's frame (the screen without one).
    static Side automaticSide(const QSizeF& viewSize, const QPointF& point, double distance, const Metrics& metrics,
                              const QRectF& screen, const QRectF& frame);
    // The box with its arrow, in window coordinates, for a view at `viewFrame`.
    static QPainterPath outline(const QRectF& viewFrame, Side side, bool hasArrow, const Metrics& metrics);

    // `view` is shown in the box; `parentWindow` may be null, and then
    // `point` is in screen coordinates, else in the parent's coordinates.
    Popover(QWidget* view, const QPointF& point, QWidget* parentWindow = nullptr, Side side = Side::Automatic,
            double distance = 0.0);
    ~Popover() override;

    QWidget* view() const { return view_; }
    QPointF point() const { return point_; }
    Side side() const { return side_; }
    double distance() const { return distance_; }
    QRectF viewFrame() const { return viewFrame_; }
    // The point in screen coordinates.
    QPointF screenPoint() const;

    // Moves the arrow to another point and side. Automatic is not chosen
    // anew here: it stands for BelowRightwards.
    void setPoint(const QPointF& point, Side side);

    QBrush windowBackground() const { return background_; }
    QColor borderColor() const { return borderColor_; }

    double borderWidth() const { return borderWidth_; }
    // At most the view margin.
    void setBorderWidth(double width);
    double viewMargin() const { return metrics_.viewMargin; }
    // At least 0; the corner radius and arrow width are clamped again.
    void setViewMargin(double margin);
    double cornerRadius() const { return metrics_.cornerRadius; }
    // Between 0 and what leaves room for the arrow's base.
    void setCornerRadius(double radius);
    double arrowBaseWidth() const { return metrics_.arrowBaseWidth; }
    // At most what the box's shorter side leaves beside the corners.
    void setArrowBaseWidth(double width);
    double arrowHeight() const { return metrics_.arrowHeight; }
    bool hasArrow() const { return hasArrow_; }
    void setHasArrow(bool hasArrow);
    bool drawsRoundCornerBesideArrow() const { return metrics_.drawsRoundCornerBesideArrow; }
    void setDrawsRoundCornerBesideArrow(bool draws);

    const Metrics& metrics() const { return metrics_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateWindowGeometry();
    void redisplay();

    QPointer<QWidget> view_;
    QPointer<QWidget> parentWindow_;
    QPointF point_;
    Side side_;
    double distance_;
    QRectF viewFrame_;
    QBrush background_{QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.75f)};
    QColor borderColor_{Qt::white};
    double borderWidth_ = 2.0;
    bool hasArrow_ = true;
    Metrics metrics_;
    bool resizing_ = false;
};
