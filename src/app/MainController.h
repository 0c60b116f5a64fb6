#pragma once

#include "app/Popover.h"
#include "engine/LoadFailure.h"
#include "model/Result.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class Browser;
class ExportController;
class MainWindowUi;
class WebView;

// The application's controller: owns the web view shown in the main window,
// loads what the user types, drops or opens, follows the page's loading in
// the address field and the drag-out buttons, and reports load failures.
//
// Exports are its ExportController's: the controller tells it how the page's
// loading goes, proposes the exported files' name when its export item is
// chosen, and answers its signals (the popover closes, the page is loaded
// afresh after an export, a report goes by mail).
class MainController : public QObject {
    Q_OBJECT

public:
    MainController(MainWindowUi& ui, Browser& browser, QObject* parent = nullptr);
    ~MainController() override;

    // Starting up: createWebView first, then openFiles with the documents
    // asked for, then, once the window is shown, finishStartup.
    //
    // Makes a new web view and shows it in the page view, in place of the
    // one shown before (an alert says when the browser cannot make one).
    void createWebView();
    // Opens files, folders and addresses: the one page among them to load.
    void openFiles(const QStringList& documents);
    // Loads the welcome page when nothing was opened, and puts the keyboard
    // focus in the address field.
    void finishStartup();

    WebView* webView() const { return webView_.get(); }
    MainWindowUi& ui() const { return ui_; }

    void urlEntered();
    void openFile();
    void openLocation();
    void sendFeedback();

    static QUrl welcomeURL();
    bool isWelcomeURL() const;
    // Shows a load problem under the address field; the first stays until cleared.
    void showLoadError(const QString& message);
    // Closes the load-error popover, if one is shown.
    void closeLoadErrorPopover();
    // The popover showing a load problem, null when none is shown.
    Popover* loadErrorPopover() const { return loadErrorPopover_.data(); }
    // Whether a failed load was of a local file (a page opened from disk
    // that misses some of its files).
    static bool isLocalFileError(const LoadFailure& failure);

    // The base name for exported files, from the page's title or else its
    // host; "page" when neither is usable.
    QString proposedFileName() const;
    // Names the drag-out buttons' files after the page.
    void updateButtonFilenames();
    // The window's title for a page's title, as browsers show it:
    // "Page Title — Tessary", or "Tessary" alone for no (or a blank) title.
    static QString windowTitle(const std::optional<QString>& pageTitle);
    // Titles the main window after the page shown (not the welcome page).
    void updateWindowTitle();

    // Loads the page shown again in a fresh web view (after an export,
    // which leaves the page laid out for its capture).
    void reloadInFreshView();
    // The exports of the page shown: save dialog, drag-out files, clipboard.
    ExportController* exports() const { return exports_.get(); }

protected:
    // Keeps the load-error popover at the address field as the toolbar
    // lays the field out anew; hiding the field closes the popover.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The main frame finished loading (the page may be the welcome page).
    void pageLoaded();

private:
    // The web view's loading, followed in the window.
    void onLoadStarted();
    void onLoadFinished();
    void onLoadFailed(const LoadFailure& failure);
    void onResourceLoadFailed(const LoadFailure& failure);
    void onPageCrashed();
    void showLoadFailure(const LoadFailure& failure);
    // Where the popover's arrow points, in the window: into the address field.
    QPointF loadErrorPopoverTip() const;
    void openURL(const QUrl& url);

    MainWindowUi& ui_;
    Browser& browser_;
    std::unique_ptr<WebView> webView_;
    // Owned by the main window as its child window.
    QPointer<Popover> loadErrorPopover_;
    std::optional<QString> pageTitle_;

    // Declared after the web view: destroyed first, while its page exists.
    std::unique_ptr<ExportController> exports_;
};
