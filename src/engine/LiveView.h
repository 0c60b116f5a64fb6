#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <atomic>

#include <string>

class WebView;

// Modifier keys held during an input event.
struct InputModifiers {
    bool alt = false;
    bool control = false;
    bool meta = false;
    bool shift = false;
};

enum class MouseButton { None, Left, Right, Middle, Back, Forward };

// The mouse buttons held during an event.
struct MouseButtons {
    bool left = false;
    bool right = false;
    bool middle = false;
    bool back = false;
    bool forward = false;
};

// A mouse event in the view's coordinates (CSS pixels from the top left).
struct MouseInput {
    enum class Type { Pressed, Released, Moved, Wheel };
    Type type = Type::Moved;
    double x = 0;
    double y = 0;
    InputModifiers modifiers;
    MouseButton button = MouseButton::None; // the button that changed
    MouseButtons held;
    int clickCount = 0;
    double deltaX = 0; // wheel: pixels to scroll, positive to the right
    double deltaY = 0; //        and down
};

// A key going down or up, with its DOM names ("Enter", "KeyA") and the
// Windows virtual key code; text is what the key types, if anything.
struct KeyInput {
    bool down = true;
    QString key;
    QString code;
    int keyCode = 0;
    QString text;
    InputModifiers modifiers;
};

// The page of a web view as a live picture a window can show and use: the
// browser's screencast frames, the user's mouse, wheel and keyboard input,
// the page's JavaScript dialogs, and windows the page opens (they are closed
// and their address is handed on, so the caller can load it in this page).
//
// Signals are emitted on the protocol's reader thread; connect with
// Qt::QueuedConnection to get them on the main thread. Destroy it before its
// web view.
class LiveView : public QObject {
    Q_OBJECT

public:
    explicit LiveView(WebView& view, QObject* parent = nullptr);
    ~LiveView() override;

    // Frames arrive while started; a fresh document can leave the browser's
    // screencast silent, so a load restarts it.
    void start();
    void stop();
    bool isRunning() const { return running_; }

    void dispatchMouse(const MouseInput& input);
    void dispatchKey(const KeyInput& input);
    void insertText(const QString& text);
    // Answers the open JavaScript dialog; promptText for a prompt.
    void answerDialog(bool accept, const QString& promptText = QString());

signals:
    // A frame of the page as PNG data, at the viewport's device size.
    void frameArrived(const QByteArray& png);
    // type: "alert", "confirm", "prompt" or "beforeunload".
    void dialogOpened(const QString& type, const QString& message, const QString& defaultPrompt);
    void windowOpened(const QUrl& url);

private:
    using Json = nlohmann::json;

    void send(const std::string& method, Json params);
    void handlePageEvent(const std::string& method, const Json& params);
    void handleTargetEvent(const std::string& method, const Json& params);

    WebView& view_;
    int pageHandler_ = 0;
    int targetHandler_ = 0;
    std::atomic<bool> running_{false};
    // Targets this page opened that have no address yet (reader thread only).
    QSet<QString> openedTargets_;
};
