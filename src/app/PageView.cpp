/*
 * Connects a Qt widget to a WebView through a LiveView. attach creates the LiveView, whose frames,
 * dialogs and opened windows come back over queued connections to showFrame, runDialog and
 * openURL. Mouse, wheel, key and text input go out through dispatchMouse, dispatchKey and
 * insertText. Size changes are merged by scheduleViewportSync into one syncViewport, which resizes
 * the page and arms frameCheck_ to restart the screencast until the frames match deviceSize.
 * captureInProgress_ gates all of this: while it is set, frames, input and syncs are dropped, and
 * clearing it resyncs the page and restarts the screencast.
 */
#include "app/PageView.h"

#include "app/FileButton.h"
#include "app/UrlToOpen.h"
#include "engine/LiveView.h"
#include "engine/WebView.h"

#include <QDragEnterEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace {

// The values are given in the order Alt, Control, Meta, Shift, and this must match the member
// order of InputModifiers, because the aggregate is filled by position.
InputModifiers modifiersOf(Qt::KeyboardModifiers modifiers)
{
    return {bool(modifiers & Qt::AltModifier), bool(modifiers & Qt::ControlModifier), bool(modifiers & Qt::MetaModifier),
            bool(modifiers & Qt::ShiftModifier)};
}

// Any other button becomes None, including Qt::NoButton, which is what move events report.
MouseButton buttonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return MouseButton::Left;
    case Qt::RightButton: return MouseButton::Right;
    case Qt::MiddleButton: return MouseButton::Middle;
    case Qt::BackButton: return MouseButton::Back;
    case Qt::ForwardButton: return MouseButton::Forward;
    default: return MouseButton::None;
    }
}

MouseButtons buttonsOf(Qt::MouseButtons buttons)
{
    return {bool(buttons & Qt::LeftButton), bool(buttons & Qt::RightButton), bool(buttons & Qt::MiddleButton),
            bool(buttons & Qt::BackButton), bool(buttons & Qt::ForwardButton)};
}

// Each row of kKeys holds a Qt key, the browser's key and code names, a numeric key code and the
// text the key types, which is empty for keys that type nothing.
struct KeyInfo {
    int qtKey;
    const char* key;
    const char* code;
    int keyCode;
    const char* text;
};

// Keys that edit or move rather than type text.
constexpr KeyInfo kKeys[] = {
    {Qt::Key_Backspace, "Backspace", "Backspace", 8, ""},
    {Qt::Key_Tab, "Tab", "Tab", 9, ""},
    {Qt::Key_Backtab, "Tab", "Tab", 9, ""},
    {Qt::Key_Return, "Enter", "Enter", 13, "\r"},
    {Qt::Key_Enter, "Enter", "NumpadEnter", 13, "\r"},
    {Qt::Key_Escape, "Escape", "Escape", 27, ""},
    {Qt::Key_PageUp, "PageUp", "PageUp", 33, ""},
    {Qt::Key_PageDown, "PageDown", "PageDown", 34, ""},
    {Qt::Key_End, "End", "End", 35, ""},
    {Qt::Key_Home, "Home", "Home", 36, ""},
    {Qt::Key_Left, "ArrowLeft", "ArrowLeft", 37, ""},
    {Qt::Key_Up, "ArrowUp", "ArrowUp", 38, ""},
    {Qt::Key_Right, "ArrowRight", "ArrowRight", 39, ""},
    {Qt::Key_Down, "ArrowDown", "ArrowDown", 40, ""},
    {Qt::Key_Delete, "Delete", "Delete", 46, ""},
};

// Searches kKeys in order; nullptr makes sendKey treat the key as an ordinary key.
const KeyInfo* specialKey(int qtKey)
{
    const auto found = std::find_if(std::begin(kKeys), std::end(kKeys), [qtKey](const KeyInfo& k) { return k.qtKey == qtKey; });
    return found == std::end(kKeys) ? nullptr : found;
}

// True only for printable text with no Control, Alt or Meta held; Shift is allowed so that
// capitals count. Return's carriage return fails isPrint, so Enter is sent as a key but never
// inserted as text.
bool isTypedText(const QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = event->text();
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}

// When the view checks that its frames have caught up with a change of size:
// first after this long, then at doubling intervals up to the last.
constexpr int kFirstFrameCheck = 500;
constexpr int kLastFrameCheck = 4000;
// Starting at 500 ms and doubling, the checks run at 500, 1000, 2000 and 4000 ms, and then every
// 4000 ms until eight have been used.
constexpr int kFrameChecks = 8;

} // namespace

PageView::PageView(QWidget* parent) : QWidget(parent)
{
    // StrongFocus lets both clicks and Tab give the view the keyboard. Mouse tracking makes
    // mouseMoveEvent fire with no button held, so the page sees hover.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAcceptDrops(true);
    setAttribute(Qt::WA_InputMethodEnabled);
    // With opaque painting, Qt does not clear the background, so paintEvent has to cover every
    // pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
    frameCheck_.setSingleShot(true);
    connect(&frameCheck_, &QTimer::timeout, this, &PageView::checkFrame);
}

PageView::~PageView()
{
    detach();
}

void PageView::setWebView(WebView* view)
{
    if (view == webView_) return;
    detach();
    webView_ = view;
    // The old page's picture is dropped, so the view stays white until the new page's first frame
    // arrives.
    frame_ = QImage();
    if (webView_) attach();
    update();
}

void PageView::attach()
{
    live_ = std::make_unique<LiveView>(*webView_);
    // Because the connections are queued, a frame or dialog emitted before a stop can still arrive
    // after it, so each handler checks the view's state again.
    connect(live_.get(), &LiveView::frameArrived, this, &PageView::showFrame, Qt::QueuedConnection);
    connect(live_.get(), &LiveView::dialogOpened, this, &PageView::runDialog, Qt::QueuedConnection);
    connect(live_.get(), &LiveView::windowOpened, this, &PageView::openURL, Qt::QueuedConnection);
    // The viewport is sized before the screencast starts. During a capture, starting waits until
    // setCaptureInProgress(false) is called.
    syncViewport();
    if (!captureInProgress_) live_->start();
}

void PageView::detach()
{
    if (!webView_) return;
    // Resetting live_ here, as the constructor does, keeps live_ non-null exactly while webView_
    // is set.
    live_.reset();
    webView_ = nullptr;
}

void PageView::openURL(const QUrl& url)
{
    // This is also the slot for windows the page opens, so they replace the current page.
    if (webView_ && !url.isEmpty()) webView_->load(url);
}

double PageView::documentHeight() const
{
    if (!webView_) return height();
    auto size = webView_->documentSize();
    // documentSize can be empty, in which case the widget's height is used, the same as when no
    // page is set.
    return size ? size->height : height();
}

void PageView::setCaptureInProgress(bool inProgress)
{
    if (inProgress == captureInProgress_) return;
    captureInProgress_ = inProgress;
    if (!live_) return;
    if (inProgress) {
        live_->stop();
        return;
    }
    // Resizes that syncViewport skipped during the capture are applied here, before the screencast
    // resumes.
    syncViewport();
    live_->start();
}

// --- Viewport -----------------------------------------------------------------

void PageView::scheduleViewportSync()
{
    // Merges the resize and show events of one event-loop pass into a single syncViewport. The
    // timer's context object cancels the call if the view is destroyed first.
    if (viewportSyncPending_) return;
    viewportSyncPending_ = true;
    QTimer::singleShot(0, this, [this] {
        viewportSyncPending_ = false;
        syncViewport();
    });
}

void PageView::syncViewport()
{
    if (!webView_ || captureInProgress_) return;
    // The size is in logical pixels and is at least 1x1, so a hidden widget never sends zero; the
    // pixel ratio is passed alongside it.
    const Size size{double(std::max(width(), 1)), double(std::max(height(), 1))};
    if (Status s = webView_->setDeviceMetrics(size, devicePixelRatioF()); !s) qWarning("the page could not be resized: %s", qPrintable(s.message()));
    // Restarting makes the screencast send a picture at the new size instead of waiting for the
    // page to change.
    if (live_->isRunning()) {
        live_->stop();
        live_->start();
    }
    // Each sync starts a new round of checks. The first check always restarts the screencast once,
    // even if a frame already fits.
    refreshedSinceSync_ = false;
    frameChecksLeft_ = kFrameChecks;
    frameCheck_.start(kFirstFrameCheck);
}

QSize PageView::deviceSize() const
{
    // The result is rounded to whole device pixels. For example, at ratio 1.25 a widget of 801x600
    // gives 1001.25x750, which becomes 1001x750.
    return (QSizeF(std::max(width(), 1), std::max(height(), 1)) * devicePixelRatioF()).toSize();
}

// The browser's screencast sends frames when the page's pictures change and
// can stay quiet after a change of size, leaving the view on a frame of the
// old size or layout. Once the new size has had time to settle, the screencast
// is restarted (which sends the picture as it is now), and again, less and less
// often, for as long as the frames do not have the view's size.
void PageView::checkFrame()
{
    if (!live_ || !live_->isRunning() || captureInProgress_) return;
    const bool fits = !frame_.isNull() && frame_.size() == deviceSize();
    // A frame size that never matches (rounding at an odd pixel ratio) is
    // not chased for ever.
    if ((fits && refreshedSinceSync_) || frameChecksLeft_-- <= 0) return;
    // This line is reached when the frame does not fit, or on the first check after a sync. The
    // test above decrements frameChecksLeft_ except when the frame fits after a refresh.
    refreshedSinceSync_ = true;
    live_->stop();
    live_->start();
    // Each new interval doubles the previous one, capped at kLastFrameCheck.
    frameCheck_.start(std::min(frameCheck_.interval() * 2, kLastFrameCheck));
}

void PageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    scheduleViewportSync();
}

void PageView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    scheduleViewportSync();
}

void PageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (frame_.isNull()) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The frame is drawn at its logical size, which is its device pixels divided by its ratio: a
    // 1600x1200 frame at ratio 2 covers 800x600.
    painter.drawImage(QRectF(0, 0, frame_.width() / frame_.devicePixelRatio(), frame_.height() / frame_.devicePixelRatio()), frame_);
    const QRectF shown(0, 0, frame_.width() / frame_.devicePixelRatio(), frame_.height() / frame_.devicePixelRatio());
    // The parts the frame does not reach are filled with white. For a 900x650 widget and an
    // 800x600 frame, this gives a 100x650 strip on the right and an 800x50 strip below; the bottom
    // strip stops at the frame's width because the right strip already covers the corner.
    if (shown.width() < width()) painter.fillRect(QRectF(shown.width(), 0, width() - shown.width(), height()), Qt::white);
    if (shown.height() < height()) painter.fillRect(QRectF(0, shown.height(), shown.width(), height() - shown.height()), Qt::white);
}

void PageView::showFrame(const QByteArray& png)
{
    // Frames still queued from before a capture or a detach are dropped here.
    if (captureInProgress_ || !webView_) return;
    // A PNG that fails to decode leaves the last frame on screen.
    QImage frame = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
    if (frame.isNull()) return;
    frame_ = frame;
    // The frame takes the widget's current ratio, and paintEvent sizes it by that ratio.
    frame_.setDevicePixelRatio(devicePixelRatioF());
    update();
    emit frameShown();
}

// --- Dialogs ---------------------------------------------------------------------

void PageView::runDialog(const QString& type, const QString& message, const QString& defaultPrompt)
{
    // Alerts are always answered true. Prompts answer with the dialog's OK or Cancel and the typed
    // text. Every other type asks an OK/Cancel question.
    bool accept = true;
    QString text;
    if (type == QLatin1String("alert")) {
        QMessageBox::information(this, window()->windowTitle(), message);
    } else if (type == QLatin1String("prompt")) {
        text = QInputDialog::getText(this, window()->windowTitle(), message, QLineEdit::Normal, defaultPrompt, &accept);
    } else {
        // For beforeunload, the page's message is not shown; a fixed question replaces it.
        const QString question = type == QLatin1String("beforeunload") ? tr("Leave this page?") : message;
        accept = QMessageBox::question(this, window()->windowTitle(), question, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    }
    // Only prompts return text. The check is needed because the view may have been detached while
    // the modal dialog was running.
    if (live_) live_->answerDialog(accept, type == QLatin1String("prompt") ? text : QString());
}

// --- Input ------------------------------------------------------------------------

void PageView::sendMouse(const QMouseEvent* event, bool pressed, int clickCount)
{
    if (captureInProgress_ || !live_) return;
    MouseInput input;
    // A click count of 0 marks a move; otherwise pressed decides between a press and a release.
    input.type = clickCount == 0 ? MouseInput::Type::Moved : pressed ? MouseInput::Type::Pressed : MouseInput::Type::Released;
    input.x = event->position().x();
    input.y = event->position().y();
    input.modifiers = modifiersOf(event->modifiers());
    input.button = buttonOf(event->button());
    input.held = buttonsOf(event->buttons());
    input.clickCount = clickCount;
    live_->dispatchMouse(input);
}

void PageView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    clickCount_ = 1;
    sendMouse(event, true, clickCount_);
}

void PageView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt reports a double click as press, release, double-click, release, so the second press is
    // sent with a count of 2.
    clickCount_ = 2;
    sendMouse(event, true, clickCount_);
}

void PageView::mouseReleaseEvent(QMouseEvent* event)
{
    // A release reuses the stored count, so the release after a double click also reports 2.
    sendMouse(event, false, clickCount_);
}

void PageView::mouseMoveEvent(QMouseEvent* event)
{
    sendMouse(event, false, 0);
}

void PageView::wheelEvent(QWheelEvent* event)
{
    if (captureInProgress_ || !live_) return;
    // One notch (120 eighths of a degree) scrolls 100 pixels, as in the browser.
    const QPointF delta = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) * (100.0 / 120.0) : QPointF(event->pixelDelta());
    MouseInput input;
    input.type = MouseInput::Type::Wheel;
    input.x = event->position().x();
    input.y = event->position().y();
    input.modifiers = modifiersOf(event->modifiers());
    // The deltas are negated because Qt and the browser scroll in opposite directions for the same
    // sign. One notch up gives an angleDelta of 120, which becomes a deltaY of -100.
    input.deltaX = -delta.x();
    input.deltaY = -delta.y();
    live_->dispatchMouse(input);
    event->accept();
}

void PageView::sendKey(const QKeyEvent* event, bool down)
{
    // Callers check captureInProgress_ before calling this; it only checks that a page is
    // attached.
    if (!live_) return;
    KeyInput input;
    input.down = down;
    input.modifiers = modifiersOf(event->modifiers());
    // Keys in the table get fixed names and codes. Backtab is sent as Tab, with Shift carried in
    // the modifiers.
    if (const KeyInfo* special = specialKey(event->key())) {
        input.key = QLatin1String(special->key);
        input.code = QLatin1String(special->code);
        input.keyCode = special->keyCode;
        input.text = QLatin1String(special->text);
    } else {
        // Keys that produce no text, such as function keys, fall back to Qt's name for the key.
        input.key = event->text().isEmpty() ? QKeySequence(event->key()).toString() : event->text();
        // Only letters and digits get a keyCode, because for those keys Qt's key value equals the
        // uppercase ASCII code (Key_A is 65).
        if ((event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z) || (event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9))
            input.keyCode = event->key();
    }
    live_->dispatchKey(input);
}

void PageView::keyPressEvent(QKeyEvent* event)
{
    if (captureInProgress_) return;
    sendKey(event, true);
    // Text is sent separately from the key-down, and only for plain typing, so chords such as
    // Ctrl+C insert no characters.
    if (isTypedText(event) && live_) live_->insertText(event->text());
    event->accept();
}

void PageView::keyReleaseEvent(QKeyEvent* event)
{
    if (captureInProgress_) return;
    sendKey(event, false);
    event->accept();
}

void PageView::inputMethodEvent(QInputMethodEvent* event)
{
    // Only the committed string is sent to the page; preedit text is never passed on.
    if (!captureInProgress_ && live_) live_->insertText(event->commitString());
    event->accept();
}

bool PageView::focusNextPrevChild(bool)
{
    // Tab moves the focus inside the page, not out of the view.
    return false;
}

// --- Drops ---------------------------------------------------------------------------

bool PageView::canOpenDrop(const QMimeData* data) const
{
    // This and openDrop both decode with UrlToOpen::fromMimeData, so accepting a drop and opening
    // it always agree.
    return !UrlToOpen::fromMimeData(data).isEmpty();
}

bool PageView::openDrop(const QMimeData* data)
{
    const QUrl url = UrlToOpen::fromMimeData(data);
    if (url.isEmpty()) return false;
    openURL(url);
    return true;
}

void PageView::dragEnterEvent(QDragEnterEvent* event)
{
    // Entering runs the same test as moving.
    dragMoveEvent(event);
}

void PageView::dragMoveEvent(QDragMoveEvent* event)
{
    // A drag-out button's file is made on the drop: never over our own window.
    if (qobject_cast<FileButton*>(event->source()) || !canOpenDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void PageView::dropEvent(QDropEvent* event)
{
    // The drop runs the same tests again, and it is refused when openDrop finds nothing to open.
    if (qobject_cast<FileButton*>(event->source()) || !openDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
