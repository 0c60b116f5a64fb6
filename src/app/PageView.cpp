#include "app/PageView.h"

#include "app/FileButton.h"
#include "app/URLHandlingUtils.h"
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

// DevTools modifier bits: Alt 1, Ctrl 2, Meta 4, Shift 8.
int modifierBits(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::AltModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0)
         | (modifiers & Qt::MetaModifier ? 4 : 0) | (modifiers & Qt::ShiftModifier ? 8 : 0);
}

const char* buttonName(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return "left";
    case Qt::RightButton: return "right";
    case Qt::MiddleButton: return "middle";
    case Qt::BackButton: return "back";
    case Qt::ForwardButton: return "forward";
    default: return "none";
    }
}

// DevTools button bits: left 1, right 2, middle 4, back 8, forward 16.
int buttonBits(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) | (buttons & Qt::MiddleButton ? 4 : 0)
         | (buttons & Qt::BackButton ? 8 : 0) | (buttons & Qt::ForwardButton ? 16 : 0);
}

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

const KeyInfo* specialKey(int qtKey)
{
    const auto found = std::find_if(std::begin(kKeys), std::end(kKeys), [qtKey](const KeyInfo& k) { return k.qtKey == qtKey; });
    return found == std::end(kKeys) ? nullptr : found;
}

bool isTypedText(const QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = event->text();
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}

} // namespace

PageView::PageView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAcceptDrops(true);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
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
    frame_ = QImage();
    if (webView_) attach();
    update();
}

void PageView::attach()
{
    CdpSession& session = webView_->session();
    if (auto info = session.call("Target.getTargetInfo"); info)
        targetId_ = (*info)["targetInfo"].value("targetId", std::string());
    pageHandler_ = session.addEventHandler([this](const std::string& m, const Json& p) { handlePageEvent(m, p); });
    targetHandler_ = session.connection().addEventHandler("", [this](const std::string& m, const Json& p) { handleTargetEvent(m, p); });
    // Windows the page opens are found through the browser's target events.
    session.connection().sendAsync("Target.setDiscoverTargets", {{"discover", true}}, "", session.defaultTimeout(), [](Result<Json>) {});
    // Only the browser's front page sends screencast frames.
    send("Page.bringToFront", Json::object());
    send("Emulation.setFocusEmulationEnabled", {{"enabled", true}});
    // A fresh document can leave the screencast silent: start it again.
    connect(webView_, &WebView::loadFinished, this, [this] {
        if (screencasting_) restartScreencast();
    }, Qt::QueuedConnection);
    syncViewport();
    if (!captureInProgress_) startScreencast();
}

void PageView::restartScreencast()
{
    stopScreencast();
    startScreencast();
}

void PageView::detach()
{
    if (!webView_) return;
    stopScreencast();
    webView_->disconnect(this);
    webView_->session().removeEventHandler(pageHandler_);
    webView_->session().connection().removeEventHandler(targetHandler_);
    pageHandler_ = targetHandler_ = 0;
    targetId_.clear();
    webView_ = nullptr;
}

void PageView::openURL(const QUrl& url)
{
    if (webView_ && !url.isEmpty()) webView_->setMainFrameURL(url);
}

double PageView::documentHeight() const
{
    if (!webView_) return height();
    auto size = webView_->documentSize();
    return size ? size->height : height();
}

void PageView::setCaptureInProgress(bool inProgress)
{
    if (inProgress == captureInProgress_) return;
    captureInProgress_ = inProgress;
    if (!webView_) return;
    if (inProgress) {
        stopScreencast();
        webView_->setFrameSize(Size{double(width()), double(height())});
        return;
    }
    syncViewport();
    startScreencast();
}

// --- Screencast and viewport --------------------------------------------------

void PageView::startScreencast()
{
    // Without a maximum size the frames come at the viewport's device size.
    send("Page.startScreencast", {{"format", "png"}, {"everyNthFrame", 1}});
    screencasting_ = true;
}

void PageView::stopScreencast()
{
    if (!screencasting_) return;
    send("Page.stopScreencast", Json::object());
    screencasting_ = false;
}

void PageView::scheduleViewportSync()
{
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
    const Size size{double(std::max(width(), 1)), double(std::max(height(), 1))};
    webView_->setFrameSize(size);
    const double ratio = devicePixelRatioF();
    if (ratio != 1.0)
        webView_->session().call("Emulation.setDeviceMetricsOverride", {{"width", int(size.width)},
                                                                        {"height", int(size.height)},
                                                                        {"deviceScaleFactor", ratio},
                                                                        {"mobile", false}});
    if (screencasting_) restartScreencast();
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
    painter.drawImage(QRectF(0, 0, frame_.width() / frame_.devicePixelRatio(), frame_.height() / frame_.devicePixelRatio()), frame_);
    const QRectF shown(0, 0, frame_.width() / frame_.devicePixelRatio(), frame_.height() / frame_.devicePixelRatio());
    if (shown.width() < width()) painter.fillRect(QRectF(shown.width(), 0, width() - shown.width(), height()), Qt::white);
    if (shown.height() < height()) painter.fillRect(QRectF(0, shown.height(), shown.width(), height() - shown.height()), Qt::white);
}

void PageView::showFrame(const QImage& frame)
{
    if (captureInProgress_ || !webView_) return;
    frame_ = frame;
    frame_.setDevicePixelRatio(devicePixelRatioF());
    update();
    emit frameShown();
}

// --- Events from the browser (reader thread) ------------------------------------

void PageView::handlePageEvent(const std::string& method, const Json& params)
{
    if (method == "Page.screencastFrame") {
        Json ack = {{"sessionId", params.value("sessionId", 0)}};
        send("Page.screencastFrameAck", std::move(ack));
        const QByteArray png = QByteArray::fromBase64(QByteArray::fromStdString(params.value("data", std::string())));
        QImage frame = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
        if (frame.isNull()) return;
        QMetaObject::invokeMethod(this, [this, frame] { showFrame(frame); }, Qt::QueuedConnection);
        return;
    }
    if (method == "Page.javascriptDialogOpening") {
        const QString type = QString::fromStdString(params.value("type", std::string()));
        const QString message = QString::fromStdString(params.value("message", std::string()));
        const QString prompt = QString::fromStdString(params.value("defaultPrompt", std::string()));
        QMetaObject::invokeMethod(this, [this, type, message, prompt] { runDialog(type, message, prompt); }, Qt::QueuedConnection);
    }
}

void PageView::handleTargetEvent(const std::string& method, const Json& params)
{
    if (method != "Target.targetCreated" && method != "Target.targetInfoChanged") return;
    const Json& info = params["targetInfo"];
    const std::string id = info.value("targetId", std::string());
    const QString url = QString::fromStdString(info.value("url", std::string()));
    const QString key = QString::fromStdString(id);
    if (method == "Target.targetCreated") {
        if (targetId_.empty() || info.value("openerId", std::string()) != targetId_) return;
        openedTargets_.insert(key);
    } else if (!openedTargets_.contains(key)) {
        return;
    }
    if (url.isEmpty() || url == QLatin1String("about:blank")) return;
    openedTargets_.remove(key);
    QMetaObject::invokeMethod(this, [this, id, url] { adoptWindow(id, url); }, Qt::QueuedConnection);
}

void PageView::adoptWindow(const std::string& targetId, const QString& url)
{
    if (!webView_) return;
    webView_->session().connection().sendAsync("Target.closeTarget", {{"targetId", targetId}}, "",
                                               webView_->session().defaultTimeout(), [](Result<Json>) {});
    send("Page.bringToFront", Json::object());
    openURL(QUrl(url));
}

void PageView::runDialog(const QString& type, const QString& message, const QString& defaultPrompt)
{
    bool accept = true;
    QString text;
    if (type == QLatin1String("alert")) {
        QMessageBox::information(this, window()->windowTitle(), message);
    } else if (type == QLatin1String("prompt")) {
        text = QInputDialog::getText(this, window()->windowTitle(), message, QLineEdit::Normal, defaultPrompt, &accept);
    } else {
        const QString question = type == QLatin1String("beforeunload") ? tr("Leave this page?") : message;
        accept = QMessageBox::question(this, window()->windowTitle(), question, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    }
    Json params = {{"accept", accept}};
    if (type == QLatin1String("prompt")) params["promptText"] = text.toStdString();
    send("Page.handleJavaScriptDialog", std::move(params));
}

// --- Input ------------------------------------------------------------------------

void PageView::send(const std::string& method, Json params)
{
    if (!webView_) return;
    webView_->session().sendAsync(method, std::move(params), [](Result<Json>) {});
}

void PageView::sendMouse(const char* type, const QMouseEvent* event, int clickCount)
{
    if (captureInProgress_) return;
    const QPointF p = event->position();
    send("Input.dispatchMouseEvent", {{"type", type},
                                      {"x", p.x()},
                                      {"y", p.y()},
                                      {"modifiers", modifierBits(event->modifiers())},
                                      {"button", buttonName(event->button())},
                                      {"buttons", buttonBits(event->buttons())},
                                      {"clickCount", clickCount}});
}

void PageView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    clickCount_ = 1;
    sendMouse("mousePressed", event, clickCount_);
}

void PageView::mouseDoubleClickEvent(QMouseEvent* event)
{
    clickCount_ = 2;
    sendMouse("mousePressed", event, clickCount_);
}

void PageView::mouseReleaseEvent(QMouseEvent* event)
{
    sendMouse("mouseReleased", event, clickCount_);
}

void PageView::mouseMoveEvent(QMouseEvent* event)
{
    sendMouse("mouseMoved", event, 0);
}

void PageView::wheelEvent(QWheelEvent* event)
{
    if (captureInProgress_) return;
    // One notch (120 eighths of a degree) scrolls 100 pixels, as in the browser.
    const QPointF delta = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) * (100.0 / 120.0) : QPointF(event->pixelDelta());
    const QPointF p = event->position();
    send("Input.dispatchMouseEvent", {{"type", "mouseWheel"},
                                      {"x", p.x()},
                                      {"y", p.y()},
                                      {"deltaX", -delta.x()},
                                      {"deltaY", -delta.y()},
                                      {"modifiers", modifierBits(event->modifiers())}});
    event->accept();
}

void PageView::sendKey(const QKeyEvent* event, bool down)
{
    const KeyInfo* special = specialKey(event->key());
    Json params = {{"modifiers", modifierBits(event->modifiers())}};
    if (special) {
        params["key"] = special->key;
        params["code"] = special->code;
        params["windowsVirtualKeyCode"] = special->keyCode;
        if (down && *special->text) {
            params["text"] = special->text;
            params["unmodifiedText"] = special->text;
        }
    } else {
        params["key"] = event->text().isEmpty() ? QKeySequence(event->key()).toString().toStdString() : event->text().toStdString();
        if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z) params["windowsVirtualKeyCode"] = event->key();
        if (event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9) params["windowsVirtualKeyCode"] = event->key();
    }
    params["type"] = down ? (params.contains("text") ? "keyDown" : "rawKeyDown") : "keyUp";
    send("Input.dispatchKeyEvent", std::move(params));
}

void PageView::insertText(const QString& text)
{
    if (!text.isEmpty()) send("Input.insertText", {{"text", text.toStdString()}});
}

void PageView::keyPressEvent(QKeyEvent* event)
{
    if (captureInProgress_) return;
    sendKey(event, true);
    if (isTypedText(event)) insertText(event->text());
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
    if (!captureInProgress_) insertText(event->commitString());
    event->accept();
}

bool PageView::focusNextPrevChild(bool)
{
    // Tab moves the focus inside the page, not out of the view.
    return false;
}

// --- Drops ---------------------------------------------------------------------------

bool PageView::draggingUpdated(const QMimeData* data) const
{
    return !URLHandlingUtils::mainURLForPasteboard(data).isEmpty();
}

bool PageView::performDragOperation(const QMimeData* data)
{
    const QUrl url = URLHandlingUtils::mainURLForPasteboard(data);
    if (url.isEmpty()) return false;
    openURL(url);
    return true;
}

void PageView::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void PageView::dragMoveEvent(QDragMoveEvent* event)
{
    // A drag-out button's file is made on the drop: never over our own window.
    if (qobject_cast<FileButton*>(event->source()) || !draggingUpdated(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void PageView::dropEvent(QDropEvent* event)
{
    if (qobject_cast<FileButton*>(event->source()) || !performDragOperation(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
