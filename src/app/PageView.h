#pragma once

#include <QImage>
#include <QTimer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>

class LiveView;
class QMimeData;
class WebView;

// The live page: shows a WebView's page through the browser's screencast and
// hands mouse, wheel and keyboard input to it. The page's viewport follows
// the widget's size and the screen's device pixel ratio. The page's
// JavaScript dialogs become Qt dialogs, and windows the page opens are
// loaded in this view instead. Drops of URLs, files and folders open them.
class PageView : public QWidget {
    Q_OBJECT

public:
    explicit PageView(QWidget* parent = nullptr);
    ~PageView() override;

    // The page shown; not owned, nullptr for none. The view must be
    // detached (nullptr) before its WebView is destroyed.
    void setWebView(WebView* view);
    WebView* webView() const { return webView_; }

    // Loads the address in the page's main frame; an empty URL loads nothing.
    void openURL(const QUrl& url);
    // The laid-out page's full height in CSS pixels (the view's height when
    // it cannot be measured).
    double documentHeight() const;

    // While a capture holds the page the view stops following it: no frames,
    // no input, no viewport changes; the last frame stays on screen.
    void setCaptureInProgress(bool inProgress);
    bool captureInProgress() const { return captureInProgress_; }

    // Drops: a drag carrying a URL, file or folder is accepted as a copy and
    // opens it; anything else is refused. The address field asks these too.
    bool canOpenDrop(const QMimeData* data) const;
    // Opens what the drop carries; false when it carries nothing to open.
    bool openDrop(const QMimeData* data);

    // The last frame shown, in device pixels.
    QImage currentFrame() const { return frame_; }

signals:
    void frameShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void attach();
    void detach();
    void scheduleViewportSync();
    void syncViewport();
    void showFrame(const QByteArray& png);
    void checkFrame();
    QSize deviceSize() const;
    void runDialog(const QString& type, const QString& message, const QString& defaultPrompt);

    void sendMouse(const QMouseEvent* event, bool pressed, int clickCount);
    void sendKey(const QKeyEvent* event, bool down);

    WebView* webView_ = nullptr;
    std::unique_ptr<LiveView> live_;
    QImage frame_;
    bool captureInProgress_ = false;
    bool viewportSyncPending_ = false;
    // Asks for a fresh picture when the frames have not caught up with a
    // change of size (see checkFrame).
    QTimer frameCheck_;
    bool refreshedSinceSync_ = false;
    int frameChecksLeft_ = 0;
    int clickCount_ = 1;
};
