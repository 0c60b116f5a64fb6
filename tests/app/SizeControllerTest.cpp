/*
 * Checks SizeController, which drives the main window's viewport size through a drop-down menu, a
 * pair of width and height fields shown in its place, and a scale menu. The fixture builds a
 * MainWindowUi, shows it and waits until it is exposed; the page view's size stands for the
 * viewport. Cases trigger menu entries, call setSize, type into the fields, resize the window and
 * click the menu button. They then check the view size, the content-height (∞) mode, the selected
 * entry and the button title. Tags 0 and 1 are the current-size entries, followed at action index
 * 2 by a separator, then preset pairs (∞ and fixed), then Other....
 */
#include "app/MainWindow.h"
#include "app/MainWindowUi.h"
#include "app/MenuButton.h"
#include "app/PageView.h"
#include "app/SizeController.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <ostream>

namespace {

// The main window without a browser: the page view stands for the viewport.
class SizeControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ui.window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ui.window()));
    }

    QSize viewSize() const { return ui.pageView()->size(); }
    SizeController& sizes() { return *ui.sizeController(); }
    // Reads the text of the menu action at the selected index, the title the user sees checked in
    // the menu.
    QString selectedTitle() { return sizes().menu()->actions().value(sizes().indexOfSelectedItem())->text(); }
    // Both current-size entries must be visible; they appear only when the view's size is not one
    // of the presets.
    bool currentSizeItemsShown() { return sizes().presetItem(0)->isVisible() && sizes().presetItem(1)->isVisible(); }
    // Focus goes through the window's moveFocusTo, and selectAll makes the typed text replace the
    // field's contents; typing an empty string sends no keys, so clear() is what empties the
    // field.
    void type(QLineEdit* field, const QString& text)
    {
        ui.window()->moveFocusTo(field);
        field->selectAll();
        QTest::keyClicks(field, text);
        if (text.isEmpty()) field->clear();
    }

    MainWindowUi ui;
};

TEST_F(SizeControllerTest, StartsAt1024WideWithContentHeight)
{
    EXPECT_EQ(viewSize().width(), 1024);
    EXPECT_TRUE(sizes().useContentHeight());
    EXPECT_EQ(sizes().menu()->actions().indexOf(sizes().presetItem(4)), sizes().indexOfSelectedItem());
    EXPECT_EQ(selectedTitle(), QStringLiteral("1024 \u00D7 \u221E"));
    EXPECT_EQ(sizes().menuButton()->text(), QStringLiteral("1024 \u00D7 \u221E"));
    // 1024 × ∞ is preset 4, so the current-size entries and their separator stay hidden.
    EXPECT_FALSE(currentSizeItemsShown());
    EXPECT_FALSE(sizes().menu()->actions().at(2)->isVisible()) << "the separator after the current-size entries";
    EXPECT_TRUE(sizes().sizeChoiceVisible());
}

struct TitleCase {
    int tag;
    const char* title;
};

void PrintTo(const TitleCase& c, std::ostream* out)
{
    *out << "entry " << c.tag;
}

class Titles : public SizeControllerTest, public testing::WithParamInterface<TitleCase> {};

TEST_P(Titles, FollowTheTableAndTheViewSize)
{
    // 900 × 700 matches no preset, so only tags 0 and 1 take their titles from the view size;
    // every other tag keeps its fixed title.
    sizes().setSize({900, 700}, false);
    ASSERT_EQ(viewSize(), QSize(900, 700));
    EXPECT_EQ(sizes().presetItem(GetParam().tag)->text(), QString::fromUtf8(GetParam().title));
}

INSTANTIATE_TEST_SUITE_P(SizeController, Titles,
                         testing::Values(TitleCase{0, "900 × ∞"}, TitleCase{1, "900 × 700"}, TitleCase{2, "800 × ∞"},
                                         TitleCase{3, "800 × 600"}, TitleCase{4, "1024 × ∞"}, TitleCase{5, "1024 × 768"},
                                         TitleCase{6, "1280 × ∞"}, TitleCase{7, "1280 × 960"}, TitleCase{8, "320 × ∞"},
                                         TitleCase{9, "320 × 480"}, TitleCase{10, "Phone 390 × ∞"},
                                         TitleCase{11, "Phone 390 × 844"}, TitleCase{12, "Tablet 768 × ∞"},
                                         TitleCase{13, "Tablet 768 × 1024"}, TitleCase{14, "Laptop 1440 × ∞"},
                                         TitleCase{15, "Laptop 1440 × 900"}, TitleCase{16, "Desktop 1920 × ∞"},
                                         TitleCase{17, "Desktop 1920 × 1080"}, TitleCase{18, "Other..."}));

struct DeviceCase {
    int tag;
    QSize size;
    bool contentHeight;
};

void PrintTo(const DeviceCase& c, std::ostream* out)
{
    *out << "entry " << c.tag;
}

class DevicePresets : public SizeControllerTest, public testing::WithParamInterface<DeviceCase> {};

TEST_P(DevicePresets, GiveTheDeviceWidthAndItsHeightOrContentHeight)
{
    const DeviceCase& c = GetParam();
    // Starting from 800 × 600 makes each ∞ preset keep height 600 while taking the device width.
    sizes().setSize({800, 600}, false);
    sizes().presetItem(c.tag)->trigger();
    EXPECT_EQ(viewSize(), c.size);
    EXPECT_EQ(sizes().useContentHeight(), c.contentHeight);
    EXPECT_EQ(sizes().indexOfSelectedItem(), sizes().menu()->actions().indexOf(sizes().presetItem(c.tag)));
    EXPECT_EQ(sizes().menuButton()->text(), sizes().presetItem(c.tag)->text());
    EXPECT_TRUE(sizes().presetItem(c.tag)->isChecked());
}

// The ∞ entries keep the window's height (600 here).
INSTANTIATE_TEST_SUITE_P(SizeController, DevicePresets,
                         testing::Values(DeviceCase{10, {390, 600}, true}, DeviceCase{11, {390, 844}, false},
                                         DeviceCase{12, {768, 600}, true}, DeviceCase{13, {768, 1024}, false},
                                         DeviceCase{14, {1440, 600}, true}, DeviceCase{15, {1440, 900}, false},
                                         DeviceCase{16, {1920, 600}, true}, DeviceCase{17, {1920, 1080}, false}));

TEST_F(SizeControllerTest, UnlistedFixedSizeSelectsTheCurrentSizeEntry)
{
    sizes().setSize({900, 700}, false);
    // Action index 1 is the fixed current-size entry, titled after the view's 900 × 700.
    EXPECT_EQ(sizes().indexOfSelectedItem(), 1);
    EXPECT_EQ(selectedTitle(), QStringLiteral("900 \u00D7 700"));
    EXPECT_TRUE(currentSizeItemsShown());
}

TEST_F(SizeControllerTest, PresetGivesExactlyItsSizeAboutTheWindowCentre)
{
    const QPoint centre = ui.pageView()->mapToGlobal(ui.pageView()->rect().center());
    sizes().presetItem(9)->trigger(); // 320 x 480
    EXPECT_EQ(viewSize(), QSize(320, 480));
    EXPECT_FALSE(sizes().useContentHeight());
    EXPECT_EQ(selectedTitle(), QStringLiteral("320 \u00D7 480"));
    EXPECT_FALSE(currentSizeItemsShown());
    const QPoint moved = ui.pageView()->mapToGlobal(ui.pageView()->rect().center());
    // The resize keeps the view's centre within 2 pixels (Manhattan distance) of where it was on
    // screen.
    EXPECT_LE((moved - centre).manhattanLength(), 2);
}

TEST_F(SizeControllerTest, ContentHeightPresetKeepsTheWindowHeight)
{
    sizes().setSize({800, 600}, false);
    sizes().presetItem(6)->trigger(); // 1280 x ∞
    EXPECT_EQ(viewSize(), QSize(1280, 600));
    EXPECT_TRUE(sizes().useContentHeight());
    // size() reports kContentHeight as the height in ∞ mode, while targetSize() resolves it to an
    // actual pixel height.
    EXPECT_EQ(sizes().size(), (ViewportSize{1280, ViewportSize::kContentHeight}));
    // Without a page the full height is the view's own.
    EXPECT_EQ(sizes().targetSize(), (ViewportSize{1280, 600}));
}

TEST_F(SizeControllerTest, CurrentSizeEntriesOnlySwitchTheHeightMode)
{
    sizes().setSize({900, 700}, false);
    // The current-size entries change only the height mode; the view keeps 900 × 700 either way.
    sizes().presetItem(0)->trigger();
    EXPECT_TRUE(sizes().useContentHeight());
    EXPECT_EQ(viewSize(), QSize(900, 700));
    sizes().presetItem(1)->trigger();
    EXPECT_FALSE(sizes().useContentHeight());
    EXPECT_EQ(viewSize(), QSize(900, 700));
}

TEST_F(SizeControllerTest, FieldsKeepTheMinimumAndReturnBringsTheDropDownBack)
{
    sizes().setSize({800, 600}, false);
    // Other... hides the drop-down and shows the fields, filled with the current width and height.
    sizes().presetItem(SizeController::kOtherTag)->trigger(); // Other...
    ASSERT_FALSE(sizes().sizeChoiceVisible());
    EXPECT_EQ(sizes().widthField()->text(), QStringLiteral("800"));
    EXPECT_EQ(sizes().heightField()->text(), QStringLiteral("600"));
    type(sizes().widthField(), QStringLiteral("200"));
    QTest::keyClick(sizes().widthField(), Qt::Key_Return);
    // 200 is below the smallest width the controller allows, so the view gets 320, and Return
    // brings the drop-down back.
    EXPECT_EQ(viewSize(), QSize(320, 600));
    EXPECT_TRUE(sizes().sizeChoiceVisible());
}

TEST_F(SizeControllerTest, FieldsSitTogetherAndTheAddressFieldKeepsItsWidth)
{
    // The address field is found by its object name "url"; switching to the fields must leave its
    // position and width unchanged.
    QWidget* url = ui.window()->findChild<QWidget*>(QStringLiteral("url"));
    ASSERT_NE(url, nullptr);
    const QRect before = url->geometry();
    sizes().presetItem(SizeController::kOtherTag)->trigger();
    ASSERT_FALSE(sizes().sizeChoiceVisible());
    EXPECT_EQ(url->geometry().width(), before.width()) << "the address field changed its width";
    EXPECT_EQ(url->geometry().left(), before.left()) << "the address field moved";
    const QRect width = sizes().widthField()->geometry(), height = sizes().heightField()->geometry();
    EXPECT_EQ(width.top(), height.top());
    EXPECT_GT(height.left(), width.right());
    // At most 30 pixels may separate the fields, the room for the "×" label.
    EXPECT_LE(height.left() - width.right(), 30) << "only the × lies between the fields";
    sizes().setSizeChoiceVisible(true);
    EXPECT_EQ(url->geometry(), before);
}

TEST_F(SizeControllerTest, ContentHeightViewReachesTheWindowsBottomEdge)
{
    sizes().presetItem(6)->trigger(); // 1280 x ∞
    ASSERT_TRUE(sizes().useContentHeight());
    PageView* view = ui.pageView();
    // Maps the view's far corner into window coordinates; matching the window's height and width
    // means nothing, not even a status bar, lies below or beside the page.
    const QPoint bottomRight = view->mapTo(ui.window(), QPoint(view->width(), view->height()));
    EXPECT_EQ(bottomRight.y(), ui.window()->height()) << "a band lies below the page";
    EXPECT_EQ(bottomRight.x(), ui.window()->width());
    EXPECT_EQ(ui.window()->findChild<QStatusBar*>(), nullptr);
}

TEST_F(SizeControllerTest, TabToTheHeightFieldKeepsTheFields)
{
    // Hiding the size choice is expected to move focus into the width field.
    sizes().setSizeChoiceVisible(false);
    ASSERT_TRUE(sizes().widthField()->hasFocus());
    QTest::keyClick(sizes().widthField(), Qt::Key_Tab);
    EXPECT_TRUE(sizes().heightField()->hasFocus());
    EXPECT_FALSE(sizes().sizeChoiceVisible());
    ui.window()->moveFocusTo(ui.pageView());
    // Focus moving to a widget outside both fields is what restores the drop-down.
    EXPECT_TRUE(sizes().sizeChoiceVisible()) << "focus leaving the fields brings the drop-down back";
}

struct HeightCase {
    const char* name;
    const char* typed;
};

void PrintTo(const HeightCase& c, std::ostream* out)
{
    *out << c.name;
}

class EmptyHeight : public SizeControllerTest, public testing::WithParamInterface<HeightCase> {};

TEST_P(EmptyHeight, SwitchesToContentHeightWithoutResizing)
{
    sizes().setSize({800, 600}, false);
    sizes().setSizeChoiceVisible(false);
    // Both "0" and an empty height mean content height; the view keeps 800 × 600 and only the
    // title changes to ∞.
    type(sizes().heightField(), QString::fromUtf8(GetParam().typed));
    QTest::keyClick(sizes().heightField(), Qt::Key_Return);
    EXPECT_TRUE(sizes().useContentHeight());
    EXPECT_EQ(viewSize(), QSize(800, 600));
    EXPECT_EQ(selectedTitle(), QStringLiteral("800 \u00D7 \u221E"));
}

// The case name becomes the generated test name, for example EmptyHeight/zero.
INSTANTIATE_TEST_SUITE_P(SizeController, EmptyHeight, testing::Values(HeightCase{"zero", "0"}, HeightCase{"nothing", ""}),
                         [](const testing::TestParamInfo<HeightCase>& info) { return std::string(info.param.name); });

TEST_F(SizeControllerTest, TypedHeightLeavesContentHeightMode)
{
    sizes().setSizeChoiceVisible(false);
    type(sizes().heightField(), QStringLiteral("500"));
    QTest::keyClick(sizes().heightField(), Qt::Key_Return);
    EXPECT_FALSE(sizes().useContentHeight());
    // The width stays at the starting 1024, and the typed 500 fixes the height and ends ∞ mode.
    EXPECT_EQ(viewSize(), QSize(1024, 500));
}

TEST_F(SizeControllerTest, UserResizeReselectsAndKeepsTheMinimum)
{
    sizes().setSize({1024, 768}, false);
    // chrome is everything around the view, so adding it to a wanted view size gives the window
    // size that produces it.
    const QSize chrome = ui.window()->size() - viewSize();
    ui.window()->resize(QSize(800, 600) + chrome);
    // A user resize that lands on a preset's size selects that preset, here 800 × 600.
    EXPECT_EQ(selectedTitle(), QStringLiteral("800 \u00D7 600"));
    ui.window()->resize(QSize(200, 600) + chrome);
    // Making the window narrower than the minimum still leaves the view 320 wide.
    EXPECT_EQ(viewSize().width(), 320);
}

TEST_F(SizeControllerTest, AltClickShowsTheFieldsInsteadOfTheMenu)
{
    bool menuOpened = false;
    // An Alt-click opens the fields with focus in the width field instead of showing the menu.
    QTest::mouseClick(sizes().menuButton(), Qt::LeftButton, Qt::AltModifier);
    EXPECT_FALSE(sizes().menu()->isVisible());
    EXPECT_FALSE(sizes().sizeChoiceVisible());
    EXPECT_TRUE(sizes().widthField()->hasFocus());

    sizes().setSizeChoiceVisible(true);
    // The zero timer fires at the next event processing; the case expects that to happen while the
    // menu is open, before mouseClick returns, and closes the menu so the click can finish.
    QTimer::singleShot(0, [&] {
        menuOpened = sizes().menu()->isVisible();
        sizes().menu()->close();
    });
    QTest::mouseClick(sizes().menuButton(), Qt::LeftButton);
    EXPECT_TRUE(menuOpened);
    EXPECT_TRUE(sizes().sizeChoiceVisible());
}

TEST_F(SizeControllerTest, ScaleFollowsTheScreensAndTheMenu)
{
    // The offscreen screen has a device pixel ratio of 1.
    EXPECT_EQ(SizeController::highestDisplayScale(), 1.0);
    EXPECT_EQ(sizes().scale(), 1);
    EXPECT_TRUE(sizes().scaleItem(1)->isChecked());
    EXPECT_EQ(sizes().scaleItem(1)->text(), QStringLiteral("\u00D7 1"));
    EXPECT_EQ(sizes().scaleItem(2)->text(), QStringLiteral("\u00D7 2 (Retina)"));
    sizes().scaleItem(2)->trigger();
    EXPECT_EQ(sizes().scale(), 2);
    EXPECT_FALSE(sizes().scaleItem(1)->isChecked());
    // 3 is not a menu choice; the case expects the scale to fall back to 1, with the menu's checks
    // following.
    sizes().setScale(3);
    EXPECT_EQ(sizes().scale(), 1);
    EXPECT_TRUE(sizes().scaleItem(1)->isChecked());
    EXPECT_FALSE(sizes().scaleItem(2)->isChecked());
}

} // namespace
