/*
 * Builds the toolbar's size drop-down and custom-size fields and keeps them in step with the page
 * view. A preset or a field edit goes through setSize, which resizes the page view's window about
 * its centre and then reselects the menu item matching the view's new size. A resize made
 * elsewhere reaches the same update through the event filter on that window. Content-height mode
 * (useContentHeight_) is state shared by matching, the fields and targetSize. Only one of the
 * drop-down and the fields is visible at a time.
 */
#include "app/SizeController.h"

#include "app/MainWindow.h"
#include "app/MenuButton.h"
#include "app/PageView.h"
#include "model/DeviceSizes.h"

#include <QActionGroup>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QToolBar>

#include <algorithm>

namespace {

const QString kTimes = QStringLiteral("\u00D7");
const QString kInfinity = QStringLiteral("\u221E");

// Markers that the presets and matching code compare against with ==, in place of a real width or
// height.
constexpr double kCurrentSize = ViewportSize::kCurrentSize;
constexpr double kContentHeight = ViewportSize::kContentHeight;
constexpr double kOther = ViewportSize::kOther;

// One device's pair of presets: its width with content height, or with the device's own height.
constexpr ViewportSize deviceSize(int index, bool contentHeight)
{
    const DeviceSize& device = kDeviceSizes[std::size_t(index)];
    return {double(device.width), contentHeight ? kContentHeight : double(device.height)};
}

// Indexed by tag, so this order must match the tag constants in the header.
constexpr ViewportSize kPresets[SizeController::kPresetCount] = {
    {kCurrentSize, kContentHeight}, {kCurrentSize, kCurrentSize},
    {800, kContentHeight}, {800, 600}, {1024, kContentHeight}, {1024, 768},
    {1280, kContentHeight}, {1280, 960}, {320, kContentHeight}, {320, 480},
    deviceSize(0, true), deviceSize(0, false), deviceSize(1, true), deviceSize(1, false),
    deviceSize(2, true), deviceSize(2, false), deviceSize(3, true), deviceSize(3, false),
    {kOther, kOther},
};
// The device pairs must fill exactly the tags between kFirstDeviceTag and kOtherTag: 10 + 2 × 4
// devices = 18.
static_assert(SizeController::kFirstDeviceTag + 2 * int(kDeviceSizes.size()) == SizeController::kOtherTag);
// Tag 4 is {1024, kContentHeight}.
constexpr int kStartPreset = 4;

// Tags 2, 4, …, 18 get a separator before them, so each width's pair forms its own group: tag 3
// has none, tag 4 has one.
bool separatorBefore(int tag)
{
    return tag >= 2 && tag % 2 == 0;
}

// An empty or non-numeric field gives no value; the validator's six-digit limit keeps toInt within
// int.
std::optional<int> fieldValue(const QLineEdit* field)
{
    bool ok = false;
    const int value = field->text().trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

SizeController::SizeController(MainWindow* window, QToolBar* toolbar, QObject* parent)
    : QObject(parent), window_(window), toolbar_(toolbar)
{
    buildWidgets();
}

SizeController::~SizeController() = default;

ViewportSize SizeController::presetSize(int tag)
{
    // Tags out of range fall back to tag 0 or to Other.
    return kPresets[std::clamp(tag, 0, kPresetCount - 1)];
}

void SizeController::buildWidgets()
{
    menuButton_ = new MenuButton(toolbar_);
    menu_ = new QMenu(menuButton_);
    menuButton_->setMenu(menu_);
    auto* group = new QActionGroup(menu_);
    for (int tag = 0; tag < kPresetCount; ++tag) {
        if (separatorBefore(tag)) menu_->addSeparator();
        QAction* item = menu_->addAction(presetTitle(tag));
        item->setData(tag);
        // Other is neither checkable nor in the group, so choosing it leaves the previous preset
        // checked.
        item->setCheckable(tag != kOtherTag);
        if (tag != kOtherTag) group->addAction(item);
        connect(item, &QAction::triggered, this, [this, tag] { selectSize(tag); });
        items_[std::size_t(tag)] = item;
    }
    addScaleMenu();
    buildFields();
    // Runs after every item exists, because the widths are measured from the items' texts.
    fitChoiceWidths();
    // Inserting before the toolbar's first action puts the drop-down at its start; the fields go
    // just before it.
    menuButtonAction_ = toolbar_->insertWidget(toolbar_->actions().value(0), menuButton_);
    menuButtonAction_->setObjectName(QStringLiteral("SizeDropDown"));
    fieldsAction_ = toolbar_->insertWidget(menuButtonAction_, fieldsView_);
    fieldsAction_->setObjectName(QStringLiteral("SizeFields"));
    useContentHeight_ = true;
    selectItem(items_[kStartPreset]);
    // Without a page view yet, setSize returns early in content-height mode, so this only sets the
    // mode and the selection.
    selectSize(kStartPreset);
    setSizeChoiceVisible(true);
    connect(window_, &MainWindow::focusChanging, this, [this](QWidget*, QWidget* newFocus) { onFocusChanging(newFocus); });
    connect(menuButton_, &MenuButton::altPressed, this, [this] { setSizeChoiceVisible(false); });
}

void SizeController::buildFields()
{
    fieldsView_ = new QWidget(toolbar_);
    auto* layout = new QHBoxLayout(fieldsView_);
    layout->setContentsMargins(0, 0, 0, 0);
    widthField_ = new QLineEdit(fieldsView_);
    heightField_ = new QLineEdit(fieldsView_);
    for (QLineEdit* field : {widthField_, heightField_}) {
        // Digits only, and empty is allowed, so a cleared height field can switch back to content
        // height.
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), field));
        field->setFixedWidth(64);
        field->setAlignment(Qt::AlignRight);
        connect(field, &QLineEdit::editingFinished, this, [this, field] { fieldEdited(field); });
        // Return both applies the value and brings the drop-down back.
        connect(field, &QLineEdit::returnPressed, this, [this, field] {
            fieldEdited(field);
            setSizeChoiceVisible(true);
        });
    }
    widthField_->setObjectName(QStringLiteral("widthField"));
    heightField_->setObjectName(QStringLiteral("heightField"));
    heightField_->setPlaceholderText(kInfinity);
    layout->addWidget(widthField_);
    layout->addWidget(new QLabel(kTimes, fieldsView_));
    layout->addWidget(heightField_);
    // The fields sit together at the start of their place in the toolbar.
    layout->addStretch(1);
    fieldsView_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QWidget::setTabOrder(widthField_, heightField_);
}

void SizeController::fitChoiceWidths()
{
    // The drop-down and the fields take the same width whatever they show,
    // so the address field beside them keeps its place and width.
    int widest = fieldsView_->sizeHint().width();
    const QString shown = menuButton_->text();
    // Stands in width for the widest custom size the fields can show.
    QStringList titles{QStringLiteral("99999 %1 99999").arg(kTimes)};
    for (const QAction* item : items_) titles << item->text();
    for (const QString& title : titles) {
        // Each title is set in turn, only to measure it; the shown text is put back after the
        // loop.
        menuButton_->setText(title);
        widest = std::max(widest, menuButton_->sizeHint().width());
    }
    menuButton_->setText(shown);
    menuButton_->setFixedWidth(widest);
    fieldsView_->setFixedWidth(widest);
}

void SizeController::addScaleMenu()
{
    menu_->addSeparator();
    QMenu* scaleMenu = menu_->addMenu(tr("Scale"));
    scale1_ = scaleMenu->addAction(QStringLiteral("\u00D7 1"));
    scale2_ = scaleMenu->addAction(QStringLiteral("\u00D7 2 (Retina)"));
    scale1_->setData(1);
    scale2_->setData(2);
    for (QAction* item : {scale1_, scale2_}) {
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, item] { setScale(item == scale2_ ? 2 : 1); });
    }
    // Starts at ×2 when any screen has a device pixel ratio above 1.
    setScale(highestDisplayScale() > 1.0 ? 2 : 1);
}

// --- Titles, matching, selection -------------------------------------------

QString SizeController::titleForSize(ViewportSize size) const
{
    if (size.width == kOther) return tr("Other...");
    if (size.width == kCurrentSize) {
        // The current-size entries show the view's live size, or 0 without a view.
        const int current = pageView_ ? pageView_->width() : 0;
        if (size.height == kCurrentSize) return QStringLiteral("%1 %2 %3").arg(current).arg(kTimes).arg(pageView_ ? pageView_->height() : 0);
        return QStringLiteral("%1 %2 %3").arg(current).arg(kTimes, kInfinity);
    }
    const int w = int(size.width), h = int(size.height);
    if (size.height == kContentHeight) return QStringLiteral("%1 %2 %3").arg(w).arg(kTimes, kInfinity);
    return QStringLiteral("%1 %2 %3").arg(w).arg(kTimes).arg(h);
}

QString SizeController::deviceName(int tag)
{
    if (tag < kFirstDeviceTag || tag >= kOtherTag) return {};
    // Each device has two tags: 10 and 11 are Phone, 12 and 13 Tablet, and so on.
    switch ((tag - kFirstDeviceTag) / 2) {
    case 0: return tr("Phone");
    case 1: return tr("Tablet");
    case 2: return tr("Laptop");
    case 3: return tr("Desktop");
    default: return {};
    }
}

QString SizeController::presetTitle(int tag) const
{
    const QString size = titleForSize(presetSize(tag));
    if (tag < kFirstDeviceTag || tag >= kOtherTag) return size;
    return QStringLiteral("%1 %2").arg(deviceName(tag), size);
}

// The height mode must agree first. Then the width must equal the view's unless the preset keeps
// the current size, and the height must equal the view's unless the preset keeps the current or
// content height.
bool SizeController::sizeMatch(ViewportSize size) const
{
    const int W = pageView_ ? pageView_->width() : 0, H = pageView_ ? pageView_->height() : 0;
    if (useContentHeight_ != (size.height == kContentHeight)) return false;
    if (W != int(size.width) && size.width != kCurrentSize) return false;
    return H == size.height || size.height == kCurrentSize || size.height == kContentHeight;
}

void SizeController::updateSizeMenuItems()
{
    int match = 0;
    for (int tag = 0; tag < kPresetCount; ++tag) {
        items_[std::size_t(tag)]->setText(presetTitle(tag));
        // The highest matching tag wins. For example, a 1024-wide view in content mode matches
        // tags 0 and 4, and 4 is chosen. With no match, tag 0 is chosen.
        if (sizeMatch(kPresets[tag])) match = tag;
    }
    selectItem(items_[std::size_t(match)]);
    updateCurrentSizeItems();
}

void SizeController::selectItem(QAction* item)
{
    selectedItem_ = item;
    if (item->isCheckable()) item->setChecked(true);
    menuButton_->setText(item->text());
}

int SizeController::indexOfSelectedItem() const
{
    // The index counts separators too: the entries for tags 0 and 1 sit at 0 and 1, and the first
    // separator at 2.
    return int(menu_->actions().indexOf(selectedItem_));
}

void SizeController::updateCurrentSizeItems()
{
    // Any selection past index 1 hides both current-size entries and the separator after them.
    const bool hidden = indexOfSelectedItem() > 1;
    const QList<QAction*> actions = menu_->actions();
    for (int i = 0; i < 3 && i < actions.size(); ++i) actions[i]->setVisible(!hidden);
}

void SizeController::selectSize(int tag)
{
    if (tag == kOtherTag) {
        // Other shows the fields in place of a resize.
        setSizeChoiceVisible(false);
        return;
    }
    setSize(presetSize(tag), true);
}

// --- Size ------------------------------------------------------------------

ViewportSize SizeController::size() const
{
    const double w = pageView_ ? pageView_->width() : 0, h = pageView_ ? pageView_->height() : 0;
    return {w, useContentHeight_ ? kContentHeight : h};
}

void SizeController::setSize(ViewportSize size, bool animate)
{
    Q_UNUSED(animate); // the window manager decides how a resize looks
    useContentHeight_ = size.height == kContentHeight;
    double w = size.width, h = size.height;
    if (useContentHeight_) {
        if (!pageView_) return;
        // Content height keeps the view's present height, so only the width changes.
        h = pageView_->height();
    }
    // The current-size entries only switch the height mode.
    if (w < 0 || h < 0) return;
    if (!useContentHeight_) h = std::max(h, double(kMinimumSize));
    w = std::max(w, double(kMinimumSize));
    QWidget* window = pageView_ ? pageView_->window() : nullptr;
    if (window && window != pageView_) {
        const QSize old = pageView_->size();
        const int dx = int(w) - old.width(), dy = int(h) - old.height();
        QRect frame = window->geometry();
        // The change is split about the centre, with the odd pixel on the right or bottom. For dx
        // = 101 the left edge moves 50 left and the right edge 51 right; for dx = -101 they move
        // 50 and 51 inwards.
        frame.adjust(-dx / 2, -dy / 2, dx - dx / 2, dy - dy / 2);
        // Keeps onWindowResized from reacting to this resize while setGeometry runs.
        animationInProgress_ = true;
        window->setGeometry(frame);
        // Lays the window out at once, so the view has its new size before the menu items are
        // matched against it.
        if (QLayout* layout = window->layout()) layout->activate();
        animationInProgress_ = false;
    }
    updateSizeMenuItems();
}

ViewportSize SizeController::targetSize() const
{
    if (!pageView_) return {0, 0};
    // In content-height mode the capture is as tall as the page's document, not the view.
    const double height = useContentHeight_ ? pageView_->documentHeight() : pageView_->height();
    return {double(pageView_->width()), height};
}

// --- Custom fields ------------------------------------------------------------

std::optional<int> SizeController::width() const
{
    return int(size().width);
}

std::optional<int> SizeController::height() const
{
    if (useContentHeight_) return std::nullopt;
    return int(size().height);
}

void SizeController::setWidth(std::optional<int> width)
{
    // A missing or zero width changes nothing; refreshFields then puts the current value back.
    if (width && *width >= 1) setSize({double(*width), size().height}, false);
    refreshFields();
}

void SizeController::setHeight(std::optional<int> height)
{
    if (height && *height > 0) {
        // Passing size().width keeps the width as it is.
        setSize({size().width, double(*height)}, false);
        updateSizeMenuItems();
    } else {
        // A cleared or zero height switches to content height without resizing.
        useContentHeight_ = true;
    }
    refreshFields();
}

void SizeController::updateSizeFields()
{
    // Passes the view's own size back through the setters, which also apply the minimum size.
    if (!pageView_) return;
    setWidth(pageView_->width());
    setHeight(useContentHeight_ ? std::nullopt : std::optional<int>(pageView_->height()));
}

void SizeController::refreshFields()
{
    const auto show = [](QLineEdit* field, std::optional<int> value) {
        const QString text = value ? QString::number(*value) : QString();
        // A field that already shows the value is left alone, so its text and cursor stay as they
        // are.
        if (field->text() != text) field->setText(text);
    };
    show(widthField_, width());
    show(heightField_, height());
}

void SizeController::fieldEdited(QLineEdit* field)
{
    if (field == widthField_)
        setWidth(fieldValue(field));
    else
        setHeight(fieldValue(field));
}

// --- Drop-down and fields ---------------------------------------------------

bool SizeController::sizeChoiceVisible() const
{
    return menuButtonAction_->isVisible();
}

void SizeController::setSizeChoiceVisible(bool visible)
{
    // The item that appears comes first, so the focus can move into the
    // fields before the drop-down that may hold it goes away.
    switchingChoice_ = true;
    (visible ? menuButtonAction_ : fieldsAction_)->setVisible(true);
    toolbar_->layout()->activate();
    if (!visible) window_->moveFocusTo(widthField_);
    (visible ? fieldsAction_ : menuButtonAction_)->setVisible(false);
    toolbar_->layout()->activate();
    switchingChoice_ = false;
    if (visible)
        updateSizeMenuItems();
    else
        updateSizeFields();
}

void SizeController::onFocusChanging(QWidget* newFocus)
{
    // Only while the fields are shown: moving focus to any other widget brings the drop-down back.
    if (switchingChoice_ || sizeChoiceVisible()) return;
    // No focused widget stands for the window itself, which keeps the fields.
    if (!newFocus || newFocus == widthField_ || newFocus == heightField_) return;
    setSizeChoiceVisible(true);
}

// --- Scale --------------------------------------------------------------------

double SizeController::highestDisplayScale()
{
    // Without a primary screen, the scale stays at 1.
    if (!QGuiApplication::primaryScreen()) return 1.0;
    double highest = 1.0;
    for (const QScreen* screen : QGuiApplication::screens()) highest = std::max(highest, screen->devicePixelRatio());
    return highest;
}

int SizeController::scale() const
{
    return scale2_->isChecked() ? 2 : 1;
}

void SizeController::setScale(int scale)
{
    // The two items are not in a group, so only one is kept checked by setting both here; any
    // other scale counts as 1.
    if (scale < 1 || scale > 2) scale = 1;
    scale1_->setChecked(scale == 1);
    scale2_->setChecked(scale == 2);
}

// --- View and window ------------------------------------------------------------

void SizeController::setPageView(PageView* view)
{
    if (pageView_ && pageView_->window()) pageView_->window()->removeEventFilter(this);
    pageView_ = view;
    // A view that is its own window gets no filter, since there is no separate window whose
    // resizes it must follow.
    if (pageView_ && pageView_->window() != pageView_) pageView_->window()->installEventFilter(this);
    updateSizeMenuItems();
}

bool SizeController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && pageView_ && watched == pageView_->window()) onWindowResized();
    return QObject::eventFilter(watched, event);
}

void SizeController::onWindowResized()
{
    if (animationInProgress_) return;
    // Lays the window out first, so the view's size is current before the menu and the fields read
    // it.
    if (QLayout* layout = pageView_->window()->layout()) layout->activate();
    updateSizeMenuItems();
    updateSizeFields();
}
