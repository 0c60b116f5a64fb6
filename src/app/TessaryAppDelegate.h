#pragma once

#include "HVAttachedWindow.h"
#include "LoadFailure.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class Browser;
class MainInterface;
class WebView;

// The application's controller: owns the web view shown in the main window,
// loads what the user types, drops or opens, follows the page's loading in
// the address field and the drag-out buttons, and reports load failures.
//
// The export (the file buttons' CreateFileHandler, the save dialog, the
// progress sheet) builds on it: it uses webView(), the interface's parts,
// and createWebView() to start over with an untouched page.
class TessaryAppDelegate : public QObject {
    Q_OBJECT

public:
    TessaryAppDelegate(MainInterface& interface, Browser& browser, QObject* parent = nullptr);
    ~TessaryAppDelegate() override;

    // Launch steps: the web view first, then the documents, then the
    // welcome page when nothing was opened.
    void applicationWillFinishLaunching();
    void openFiles(const QStringList& documents);
    void applicationDidFinishLaunching();

    void createWebView();
    WebView* webView() const { return webView_.get(); }
    MainInterface& interface() const { return interface_; }

    void urlEntered();
    void openFile();
    void openLocation();
    void sendFeedback();

    static QUrl welcomeURL();
    bool isWelcomeURL() const;
    // Shows a load problem under the address field; the first stays until cleared.
    void showURLMessage(const QString& message);
    void clearErrorWindows();
    // The popover showing a load problem, null when none is shown.
    HVAttachedWindow* urlErrorWindow() const { return fUrlError.data(); }
    static bool isSandboxError(const LoadFailure& failure);

    // The base name for exported files, from the page's title or else its
    // host; "page" when neither is usable.
    QString proposedFileName() const;
    static QString proposedFileName(const std::optional<QString>& title, const QString& mainFrameURL);
    // Names the drag-out buttons' files after the page.
    void updateButtonFilenames();

signals:
    // The main frame finished loading (the page may be the welcome page).
    void pageLoaded();

private:
    void didStartProvisionalLoad();
    void didFinishLoad();
    void didFailLoad(const LoadFailure& failure);
    void didFailResourceLoad(const LoadFailure& failure);
    void showURLError(const LoadFailure& failure);
    void openURL(const QUrl& url);

    MainInterface& interface_;
    Browser& browser_;
    std::unique_ptr<WebView> webView_;
    // Owned by the main window as its child window.
    QPointer<HVAttachedWindow> fUrlError;
    std::optional<QString> pageTitle_;
};
