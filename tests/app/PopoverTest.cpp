/*
 * Checks Popover's geometry: where the box sits for each side of a point, that the arrow in its
 * outline points at that point from the given distance, which side is chosen to stay on the screen
 * and in the frame, and how setters clamp the measurements. Geometry and Automatic call the static
 * attachedGeometry, outline and automaticSide with default Metrics. Setters builds a real Popover
 * around a fixed 100 by 40 label and checks that each setter recomputes the window's geometry.
 */
#include "app/Popover.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <ostream>
#include <string>

namespace {

using Side = Popover::Side;

// A 100 by 40 view shown for the point (500, 300), with the arrow tip kDistance away from it.
const QSizeF kView(100, 40);
const QPointF kPoint(500, 300);
constexpr double kDistance = 5;

// frame is the expected window rectangle in screen coordinates; viewOrigin is the view's offset
// inside it.
struct GeometryCase {
    const char* name;
    Side side;
    QRectF frame;
    QPointF viewOrigin;
    // Direction from the point to the arrow's tip.
    QPointF towardsTip;
};

void PrintTo(const GeometryCase& c, std::ostream* out)
{
    *out << c.name;
}

class Geometry : public testing::TestWithParam<GeometryCase> {};

// With the initial measurements (margin 2, arrow 20 wide and 16 high, corner
// radius 8) the box is the view plus 4 each way plus 16 for the arrow, and a
// corner-placed arrow's tip lies 18 from the box's end (half the base plus
// the corner).
TEST_P(Geometry, PlacesTheBoxOnItsSide)
{
    const GeometryCase& c = GetParam();
    const Popover::Metrics metrics;
    // Example Below: 104 wide (100 + 2 * 2) and 60 high (40 + 4 + 16); centred on x 500 gives left
    // 448, and the tip 5 below the point gives top 305. BelowRightwards has its tip 18 from the
    // left, so left is 500 - 18 = 482.
    const auto g = Popover::attachedGeometry(kView, kPoint, c.side, kDistance, metrics);
    EXPECT_EQ(g.frame, c.frame);
    EXPECT_EQ(g.viewFrame, QRectF(c.viewOrigin, kView));
}

TEST_P(Geometry, PointsTheArrowAtThePoint)
{
    const GeometryCase& c = GetParam();
    const Popover::Metrics metrics;
    const auto g = Popover::attachedGeometry(kView, kPoint, c.side, kDistance, metrics);
    const QPainterPath path = Popover::outline(g.viewFrame, c.side, true, metrics);
    // The outline is in window coordinates, so the screen tip is shifted by the frame's top-left.
    const QPointF tip = kPoint + c.towardsTip * kDistance - g.frame.topLeft();
    // Swapping the components turns the unit direction into a unit vector across the arrow.
    const QPointF along(c.towardsTip.y(), c.towardsTip.x());
    // Probes 1 unit inward and outward from the tip, then 6 to either side of the inner probe,
    // where the narrow arrow must not reach.
    EXPECT_TRUE(path.contains(tip + c.towardsTip * 1.0)) << "just inside the tip";
    EXPECT_FALSE(path.contains(tip - c.towardsTip * 1.0)) << "just beyond the tip";
    EXPECT_FALSE(path.contains(tip + c.towardsTip * 1.0 + along * 6)) << "beside the tip";
    EXPECT_FALSE(path.contains(tip + c.towardsTip * 1.0 - along * 6)) << "beside the tip";
    // Box and arrow are one outline: the border goes round the arrow, not across its base.
    EXPECT_EQ(path.toSubpathPolygons().size(), 1u);
    Popover::Metrics squareCorner = metrics;
    squareCorner.drawsRoundCornerBesideArrow = false;
    EXPECT_EQ(Popover::outline(g.viewFrame, c.side, true, squareCorner).toSubpathPolygons().size(), 1u);
    // Without the arrow the same spot is outside the box.
    const QPainterPath box = Popover::outline(g.viewFrame, c.side, false, metrics);
    EXPECT_FALSE(box.contains(tip + c.towardsTip * 1.0));
}

INSTANTIATE_TEST_SUITE_P(
    Popover, Geometry,
    testing::Values(
        GeometryCase{"left", Side::Left, {375, 278, 120, 44}, {2, 2}, {-1, 0}},
        GeometryCase{"below", Side::Below, {448, 305, 104, 60}, {2, 18}, {0, 1}},
        GeometryCase{"right", Side::Right, {505, 278, 120, 44}, {18, 2}, {1, 0}},
        GeometryCase{"above", Side::Above, {448, 235, 104, 60}, {2, 2}, {0, -1}},
        GeometryCase{"left_upwards", Side::LeftUpwards, {375, 274, 120, 44}, {2, 2}, {-1, 0}},
        GeometryCase{"left_downwards", Side::LeftDownwards, {375, 282, 120, 44}, {2, 2}, {-1, 0}},
        GeometryCase{"right_upwards", Side::RightUpwards, {505, 274, 120, 44}, {18, 2}, {1, 0}},
        GeometryCase{"right_downwards", Side::RightDownwards, {505, 282, 120, 44}, {18, 2}, {1, 0}},
        GeometryCase{"above_leftwards", Side::AboveLeftwards, {414, 235, 104, 60}, {2, 2}, {0, -1}},
        GeometryCase{"above_rightwards", Side::AboveRightwards, {482, 235, 104, 60}, {2, 2}, {0, -1}},
        GeometryCase{"below_leftwards", Side::BelowLeftwards, {414, 305, 104, 60}, {2, 18}, {0, 1}},
        GeometryCase{"below_rightwards", Side::BelowRightwards, {482, 305, 104, 60}, {2, 18}, {0, 1}}),
    [](const testing::TestParamInfo<GeometryCase>& info) { return std::string(info.param.name); });

// point is in screen coordinates, screen and frame bound where the popover may go, and side is the
// expected choice.
struct AutomaticCase {
    const char* name;
    QPointF point;
    QRectF screen;
    QRectF frame;
    Side side;
};

void PrintTo(const AutomaticCase& c, std::ostream* out)
{
    *out << c.name;
}

class Automatic : public testing::TestWithParam<AutomaticCase> {};

TEST_P(Automatic, KeepsThePopoverOnTheScreen)
{
    const AutomaticCase& c = GetParam();
    // Distance 0 puts the tip right on the point.
    EXPECT_EQ(Popover::automaticSide(kView, c.point, 0, Popover::Metrics(), c.screen, c.frame), c.side);
}

const QRectF kScreen(0, 0, 1000, 800);
const QRectF kFrame(100, 100, 800, 600);

// Rows show the order of preference: Below if it fits, shifted right or left near the frame's
// sides, sideways when there is no room below, Above when the sides are too narrow too, and Below
// when nothing fits.
INSTANTIATE_TEST_SUITE_P(
    Popover, Automatic,
    testing::Values(
        AutomaticCase{"room_below", {500, 300}, kScreen, kFrame, Side::Below},
        AutomaticCase{"near_the_windows_left_edge", {120, 300}, kScreen, kFrame, Side::BelowRightwards},
        AutomaticCase{"near_the_windows_right_edge", {880, 300}, kScreen, kFrame, Side::BelowLeftwards},
        AutomaticCase{"low_on_the_screen_goes_right", {500, 760}, kScreen, kFrame, Side::RightUpwards},
        AutomaticCase{"low_and_right_goes_left", {950, 760}, kScreen, kFrame, Side::LeftUpwards},
        AutomaticCase{"low_and_narrow_goes_above", {75, 760}, {0, 0, 150, 800}, {0, 0, 150, 800}, Side::Above},
        AutomaticCase{"no_room_anywhere_stays_below", {25, 25}, {0, 0, 50, 50}, {0, 0, 50, 50}, Side::Below}),
    [](const testing::TestParamInfo<AutomaticCase>& info) { return std::string(info.param.name); });

class Setters : public testing::Test {
protected:
    static QLabel* makeLabel()
    {
        // The fixed size gives the 100 by 40 view that every expected number assumes.
        auto* label = new QLabel;
        label->setFixedSize(100, 40);
        return label;
    }
    // Owned by the window once it is made.
    QLabel* label_ = makeLabel();
    // label_ is declared first, so it exists when window_ is built from it; with distance 0 the
    // tip sits on (500, 300), 18 from the box's left, so the window's left is 482.
    Popover window_{label_, kPoint, nullptr, Side::BelowRightwards, 0};
};

TEST_F(Setters, InitialWindowHugsTheViewAndPoint)
{
    EXPECT_EQ(window_.view()->parentWidget(), &window_);
    EXPECT_EQ(window_.geometry(), QRect(482, 300, 104, 60));
    EXPECT_EQ(window_.viewFrame(), QRectF(2, 18, 100, 40));
    EXPECT_EQ(label_->geometry(), QRect(2, 18, 100, 40));
}

TEST_F(Setters, BorderWidthIsAtMostTheMargin)
{
    window_.setBorderWidth(5);
    // The border is clamped to the view margin, 2.
    EXPECT_EQ(window_.borderWidth(), 2.0);
    window_.setBorderWidth(1);
    EXPECT_EQ(window_.borderWidth(), 1.0);
}

TEST_F(Setters, CornerRadiusIsClampedToTheRoomBesideTheArrow)
{
    // Negative radii become 0; the upper bound is half of what the edge holding the arrow leaves
    // beside its 20-wide base.
    window_.setCornerRadius(-3);
    EXPECT_EQ(window_.cornerRadius(), 0.0);
    window_.setCornerRadius(1000);
    EXPECT_EQ(window_.cornerRadius(), 12.0); // (2 * 2 + 40 - 20) / 2
}

TEST_F(Setters, ArrowBaseWidthLeavesRoomForTheCorners)
{
    window_.setArrowBaseWidth(100);
    EXPECT_EQ(window_.arrowBaseWidth(), 28.0); // 2 * 2 + 40 - 2 * 8
    // With round corners beside the arrow both radii are reserved; with square corners only one
    // is.
    window_.setDrawsRoundCornerBesideArrow(false);
    window_.setArrowBaseWidth(100);
    EXPECT_EQ(window_.arrowBaseWidth(), 36.0); // 2 * 2 + 40 - 8
}

TEST_F(Setters, ViewMarginMovesTheViewAndClampsAgain)
{
    // A margin of 10 grows the box by 8 each way to 120 by 76 and puts the view at (10, 26), 16 of
    // arrow below the margin; the tip keeps its 18 offset, so the left stays 482.
    window_.setViewMargin(10);
    EXPECT_EQ(window_.viewFrame(), QRectF(10, 26, 100, 40));
    EXPECT_EQ(window_.geometry(), QRect(482, 300, 120, 76));
    window_.setCornerRadius(1000);
    EXPECT_EQ(window_.cornerRadius(), 20.0); // (2 * 10 + 40 - 20) / 2
    // A negative margin clamps to 0, and the radius of 20 is clamped again to the smaller room,
    // 10.
    window_.setViewMargin(-4);
    EXPECT_EQ(window_.viewMargin(), 0.0);
    EXPECT_EQ(window_.cornerRadius(), 10.0); // (0 + 40 - 20) / 2
    EXPECT_EQ(window_.viewFrame(), QRectF(0, 16, 100, 40));
}

TEST_F(Setters, TurningTheArrowOffKeepsItsRoom)
{
    const QRect before = window_.geometry();
    // The box keeps the arrow's 16, so hiding it neither moves nor resizes the window.
    window_.setHasArrow(false);
    EXPECT_EQ(window_.geometry(), before);
}

TEST_F(Setters, NewPointAndSideMoveTheWindow)
{
    // Right with distance 0 starts the box at x 200 and centres it vertically: 100 - 44 / 2 = 78.
    window_.setPoint({200, 100}, Side::Right);
    EXPECT_EQ(window_.side(), Side::Right);
    EXPECT_EQ(window_.geometry(), QRect(200, 78, 120, 44));
    EXPECT_EQ(window_.viewFrame(), QRectF(18, 2, 100, 40));
}

TEST(Popover, PointInAParentWindowIsTakenFromItsCoordinates)
{
    QWidget parent;
    parent.setGeometry(300, 200, 400, 300);
    parent.show();
    auto* label = new QLabel;
    label->setFixedSize(100, 40);
    // The point is given in the parent's coordinates and mapped to the screen.
    Popover window(label, {15, 30}, &parent, Side::BelowRightwards, 0);
    EXPECT_EQ(window.screenPoint(), QPointF(parent.mapToGlobal(QPoint(15, 30))));
    EXPECT_EQ(window.geometry().topLeft(), parent.mapToGlobal(QPoint(15 - 18, 30)));
    // After the parent moves, the expected spot is worked out again from the parent's new place,
    // so the window must follow it.
    parent.move(350, 250);
    EXPECT_EQ(window.geometry().topLeft(), parent.mapToGlobal(QPoint(15 - 18, 30)));
}

} // namespace
