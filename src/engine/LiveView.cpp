/*
 * Turns a web view's page into an interactive live picture. The constructor registers one handler
 * for the page's session and one for browser-level events, asks for target discovery, brings the
 * page to the front and enables focus emulation. start() and stop() switch the screencast and
 * dialog answering together. Each frame is acknowledged, then emitted as decoded PNG. Mouse, key
 * and text input, like every other command, is sent without waiting; failures are only logged. A
 * window the page opens is followed until it has a real address, then closed and its address
 * emitted.
 */
#include "engine/LiveView.h"

#include "engine/Browser.h"
#include "engine/CdpConnection.h"
#include "engine/WebView.h"

namespace {

// DevTools modifier bits: Alt 1, Ctrl 2, Meta 4, Shift 8.
int modifierBits(const InputModifiers& m)
{
    // E.g. Ctrl+Shift gives 2 | 8 = 10.
    return (m.alt ? 1 : 0) | (m.control ? 2 : 0) | (m.meta ? 4 : 0) | (m.shift ? 8 : 0);
}

// DevTools button bits: left 1, right 2, middle 4, back 8, forward 16.
int buttonBits(const MouseButtons& b)
{
    // E.g. left and right held gives 1 | 2 = 3.
    return (b.left ? 1 : 0) | (b.right ? 2 : 0) | (b.middle ? 4 : 0) | (b.back ? 8 : 0) | (b.forward ? 16 : 0);
}

const char* buttonName(MouseButton button)
{
    switch (button) {
    case MouseButton::Left: return "left";
    case MouseButton::Right: return "right";
    case MouseButton::Middle: return "middle";
    case MouseButton::Back: return "back";
    case MouseButton::Forward: return "forward";
    case MouseButton::None: break;
    }
    // None, and any value outside the enum, maps to "none".
    return "none";
}

const char* mouseEventType(MouseInput::Type type)
{
    switch (type) {
    case MouseInput::Type::Pressed: return "mousePressed";
    case MouseInput::Type::Released: return "mouseReleased";
    case MouseInput::Type::Moved: return "mouseMoved";
    case MouseInput::Type::Wheel: return "mouseWheel";
    }
    // Out-of-range values fall back to a plain move.
    return "mouseMoved";
}

// Failed replies of the live view's commands are logged: the page may have
// gone while input was on its way, which costs nothing but the input.
CdpConnection::ReplyCallback logFailure(const std::string& method)
{
    // The lambda keeps its own copy of the method name, since it runs later on the reader thread.
    return [method](Result<Json> reply) {
        if (!reply) qInfo("%s failed: %s", method.c_str(), qPrintable(reply.message()));
    };
}

} // namespace

LiveView::LiveView(WebView& view, QObject* parent)
    : QObject(parent), view_(view)
{
    CdpSession& session = view_.session();
    // Both handlers capture this; the destructor removes them, and removal waits for a running
    // one, so none runs after destruction.
    pageHandler_ = session.addEventHandler([this](const std::string& m, const Json& p) { handlePageEvent(m, p); });
    targetHandler_ = session.connection().addEventHandler("", [this](const std::string& m, const Json& p) { handleTargetEvent(m, p); });
    // Windows the page opens are found through the browser's target events.
    session.connection().sendAsync("Target.setDiscoverTargets", {{"discover", true}}, "", session.defaultTimeout(),
                                   logFailure("Target.setDiscoverTargets"));
    // Only the browser's front page sends screencast frames.
    send("Page.bringToFront", Json::object());
    send("Emulation.setFocusEmulationEnabled", {{"enabled", true}});
    connect(&view_, &WebView::loadFinished, this, [this] {
        // A load never starts a screencast that was stopped; it only restarts a running one.
        if (!running_) return;
        stop();
        start();
    }, Qt::QueuedConnection);
}

LiveView::~LiveView()
{
    // Removing the handlers after stop() waits for any handler still running on the reader thread.
    stop();
    view_.session().removeEventHandler(pageHandler_);
    view_.session().connection().removeEventHandler(targetHandler_);
}

void LiveView::send(const std::string& method, Json params)
{
    view_.session().sendAsync(method, std::move(params), logFailure(method));
}

void LiveView::start()
{
    // Without a maximum size the frames come at the viewport's device size.
    send("Page.startScreencast", {{"format", "png"}, {"everyNthFrame", 1}});
    running_ = true;
    // While the page is shown, the user answers its dialogs.
    view_.userAnswersDialogs_ = true;
}

void LiveView::stop()
{
    // A no-op when not running, so stopping twice sends one stop command.
    if (!running_) return;
    send("Page.stopScreencast", Json::object());
    running_ = false;
    view_.userAnswersDialogs_ = false;
}

void LiveView::dispatchMouse(const MouseInput& input)
{
    Json params = {{"type", mouseEventType(input.type)},
                   {"x", input.x},
                   {"y", input.y},
                   {"modifiers", modifierBits(input.modifiers)}};
    // A wheel event carries only deltas; every other type carries the changed button, the
    // held-buttons bits and the click count. E.g. a left press gives button "left", buttons 1.
    if (input.type == MouseInput::Type::Wheel) {
        params["deltaX"] = input.deltaX;
        params["deltaY"] = input.deltaY;
    } else {
        params["button"] = buttonName(input.button);
        params["buttons"] = buttonBits(input.held);
        params["clickCount"] = input.clickCount;
    }
    send("Input.dispatchMouseEvent", std::move(params));
}

void LiveView::dispatchKey(const KeyInput& input)
{
    Json params = {{"modifiers", modifierBits(input.modifiers)}, {"key", input.key.toStdString()}};
    if (!input.code.isEmpty()) params["code"] = input.code.toStdString();
    // A key code of 0 is left out.
    if (input.keyCode) params["windowsVirtualKeyCode"] = input.keyCode;
    // Text is only sent on key down. E.g. Enter with text "\r" becomes keyDown, Shift alone
    // becomes rawKeyDown, any release becomes keyUp.
    if (input.down && !input.text.isEmpty()) {
        params["text"] = input.text.toStdString();
        params["unmodifiedText"] = input.text.toStdString();
    }
    params["type"] = input.down ? (params.contains("text") ? "keyDown" : "rawKeyDown") : "keyUp";
    send("Input.dispatchKeyEvent", std::move(params));
}

void LiveView::insertText(const QString& text)
{
    // Empty text sends nothing.
    if (!text.isEmpty()) send("Input.insertText", {{"text", text.toStdString()}});
}

void LiveView::answerDialog(bool accept, const QString& promptText)
{
    Json params = {{"accept", accept}};
    // A null string omits promptText, while an empty but non-null one sends "".
    if (!promptText.isNull()) params["promptText"] = promptText.toStdString();
    send("Page.handleJavaScriptDialog", std::move(params));
}

// --- Events from the browser (reader thread) ------------------------------------

void LiveView::handlePageEvent(const std::string& method, const Json& params)
{
    if (method == "Page.screencastFrame") {
        // The ack carries the frame's own sessionId number from its params, not the protocol
        // session id.
        send("Page.screencastFrameAck", {{"sessionId", params.value("sessionId", 0)}});
        emit frameArrived(QByteArray::fromBase64(QByteArray::fromStdString(params.value("data", std::string()))));
        return;
    }
    // While the user is not answering, dialogs are not reported here.
    if (method == "Page.javascriptDialogOpening" && view_.userAnswersDialogs_) {
        emit dialogOpened(QString::fromStdString(params.value("type", std::string())),
                          QString::fromStdString(params.value("message", std::string())),
                          QString::fromStdString(params.value("defaultPrompt", std::string())));
    }
}

void LiveView::handleTargetEvent(const std::string& method, const Json& params)
{
    // A created target is followed only if this page opened it. A target created with about:blank
    // stays in openedTargets_ until an info change gives it an address.
    if (method != "Target.targetCreated" && method != "Target.targetInfoChanged") return;
    const Json info = params.value("targetInfo", Json::object());
    const std::string id = info.value("targetId", std::string());
    const QString url = QString::fromStdString(info.value("url", std::string()));
    const QString key = QString::fromStdString(id);
    if (method == "Target.targetCreated") {
        if (info.value("openerId", std::string()) != view_.targetId()) return;
        openedTargets_.insert(key);
    } else if (!openedTargets_.contains(key)) {
        return;
    }
    if (url.isEmpty() || url == QLatin1String("about:blank")) return;
    // Forgotten before closing, so later info changes for the closing target are ignored.
    openedTargets_.remove(key);
    CdpSession& session = view_.session();
    session.connection().sendAsync("Target.closeTarget", {{"targetId", id}}, "", session.defaultTimeout(), logFailure("Target.closeTarget"));
    // Brought back to the front so the screencast frames come from this page again.
    send("Page.bringToFront", Json::object());
    emit windowOpened(QUrl(url));
}
