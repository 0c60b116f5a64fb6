#pragma once

#include "app/ViewportSize.h"

#include <QObject>
#include <QString>

#include <array>
#include <optional>

class MainWindow;
class MenuButton;
class PageView;
class QAction;
class QLineEdit;
class QMenu;
class QToolBar;
class QWidget;

// Chooses the size of the viewport a page is laid out and captured in, and the
// scale (1 or 2) it is rendered at. It lives in the toolbar either as a
// drop-down of presets ("SizeDropDown") or as two fields for a custom width
// and height ("SizeFields"); a preset resizes the window about its centre so
// that the page view gets exactly that size.
class SizeController : public QObject {
    Q_OBJECT

public:
    // Tags 0 and 1 the current size (∞ and fixed height); then pairs of a
    // width with ∞ and with a fixed height: 800, 1024, 1280, 320, and from
    // kFirstDeviceTag the device sizes phone, tablet, laptop and desktop
    // (model/DeviceSizes.h); kOtherTag last.
    static constexpr int kPresetCount = 19;
    static constexpr int kFirstDeviceTag = 10;
    static constexpr int kOtherTag = 18;
    static constexpr int kMinimumSize = 320;

    // Puts the drop-down and the fields into `toolbar` (at its start) and
    // selects the start size 1024 x ∞.
    SizeController(MainWindow* window, QToolBar* toolbar, QObject* parent = nullptr);
    ~SizeController() override;

    static ViewportSize presetSize(int tag);
    QString titleForSize(ViewportSize size) const;
    // The menu item's text: the size's title, after the device's name for
    // the device sizes ("Phone 390 × 844").
    QString presetTitle(int tag) const;
    // "Phone", "Tablet", "Laptop", "Desktop" for the device tags; empty for others.
    static QString deviceName(int tag);
    bool sizeMatch(ViewportSize size) const;
    void updateSizeMenuItems();
    // Shows the current-size entries (and the separator after them) only
    // while one of them is selected.
    void updateCurrentSizeItems();
    void selectSize(int tag);

    // (view width, view height), the height ViewportSize::kContentHeight in
    // content-height mode.
    ViewportSize size() const;
    void setSize(ViewportSize size, bool animate);
    // The size to capture: the view's width, and its height or in
    // content-height mode the laid-out page's full height.
    ViewportSize targetSize() const;

    bool useContentHeight() const { return useContentHeight_; }
    void setUseContentHeight(bool on) { useContentHeight_ = on; }

    // The custom fields' values; no height in content-height mode.
    std::optional<int> width() const;
    std::optional<int> height() const;
    void setWidth(std::optional<int> width);
    void setHeight(std::optional<int> height);
    void updateSizeFields();

    bool sizeChoiceVisible() const;
    void setSizeChoiceVisible(bool visible);

    static double highestDisplayScale();
    int scale() const;
    void setScale(int scale);

    PageView* pageView() const { return pageView_; }
    void setPageView(PageView* view);

    // The parts of the toolbar, for the window and its tests.
    MenuButton* menuButton() const { return menuButton_; }
    QMenu* menu() const { return menu_; }
    QAction* presetItem(int tag) const { return items_[std::size_t(tag)]; }
    QAction* scaleItem(int scale) const { return scale == 2 ? scale2_ : scale1_; }
    QLineEdit* widthField() const { return widthField_; }
    QLineEdit* heightField() const { return heightField_; }
    int indexOfSelectedItem() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWidgets();
    void buildFields();
    void fitChoiceWidths();
    void addScaleMenu();
    void selectItem(QAction* item);
    void onFocusChanging(QWidget* newFocus);
    void fieldEdited(QLineEdit* field);
    void showSizeFields();
    void refreshFields();
    void onWindowResized();

    MainWindow* window_;
    QToolBar* toolbar_;
    PageView* pageView_ = nullptr;
    MenuButton* menuButton_ = nullptr;
    QMenu* menu_ = nullptr;
    // The toolbar's actions that hold the drop-down and the fields.
    QAction* menuButtonAction_ = nullptr;
    QAction* fieldsAction_ = nullptr;
    QWidget* fieldsView_ = nullptr;
    QLineEdit* widthField_ = nullptr;
    QLineEdit* heightField_ = nullptr;
    QAction* scale1_ = nullptr;
    QAction* scale2_ = nullptr;
    QAction* selectedItem_ = nullptr;
    std::array<QAction*, kPresetCount> items_{};
    bool animationInProgress_ = false;
    bool switchingChoice_ = false;
    bool useContentHeight_ = false;
};
