#pragma once

#include "app/CreateFileHandler.h"
#include "app/HVAttachedWindow.h"
#include "engine/LoadFailure.h"
#include "engine/Result.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class Browser;
class CaptureJob;
class ExportPanel;
class MainInterface;
class ProgressWindow;
class QAction;
class QTimer;
class WebView;

// The application's controller: owns the web view shown in the main window,
// loads what the user types, drops or opens, follows the page's loading in
// the address field and the drag-out buttons, and reports load failures.
//
// Its export half (TessaryAppDelegateExport.cpp) turns the page into a PSD
// or PNG file or a clipboard image: the save dialog, the drag-out buttons'
// files, the progress sheet, the capture job and its alerts. Every export
// ends with reset(), which loads the page again in a fresh web view.
class TessaryAppDelegate : public QObject, public CreateFileHandler {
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

    // --- Export ---
    // Runs the save dialog (which keeps the name's extension in step with
    // its format choice); accepting it starts the export.
    void export_();
    // Exports the page to `fileUrl` (a PNG when its extension is "png", else
    // a PSD) and returns once the export has ended, so that a drag-out
    // button's file exists when the drop is completed.
    void createFile(const QUrl& fileUrl) override;
    // Starts an export to `fileUrl` and returns at once; exportEnded follows.
    // False when another export is running (or there is no page): nothing
    // is started.
    bool startExport(const QUrl& fileUrl);
    // Sizes the page to the chosen viewport and captures it.
    void capture();
    // Writes the finished layers of `job` to the target file; runs on the
    // job's finishing thread, alerts go to the main thread.
    void writePsdForJob(const std::shared_ptr<CaptureJob>& job);
    // The page as PNG data, at the chosen viewport size and scale.
    Result<QByteArray> capturePngData();
    void capturePng();
    void copyScreenshotToClipboard();
    void showError(const QString& message);
    // Ends an export: the page is loaded again in a fresh web view.
    void reset();

    // The export's state: the file being written, the progress sheet and the
    // capture job while they exist, and the save dialog while it is open.
    QUrl targetUrl() const { return fTargetUrl; }
    ProgressWindow* progress() const { return fProgress.get(); }
    std::shared_ptr<CaptureJob> job() const { return fJob; }
    ExportPanel* savePanel() const;
    bool maximizeCompatibility() const { return maximizeCompatibility_; }
    QAction* exportAction() const { return exportAction_; }
    QAction* screenshotAction() const { return screenshotMenu_; }

    // The support mail address, in alerts and feedback mails.
    static QString supportAddress();
    // How long an export waits for a page that is still loading before it
    // captures what has loaded (30 s unless set).
    int loadWaitSeconds() const { return loadWaitSeconds_; }
    void setLoadWaitSeconds(int seconds) { loadWaitSeconds_ = seconds; }

signals:
    // The main frame finished loading (the page may be the welcome page).
    void pageLoaded();
    // An export ended: the file is written, or its failure was reported.
    void exportEnded();

private:
    void createExportActions();
    void loadWaitExpired();
    void endExportWithoutReset();
    void showReportAlert(const QString& message, const QString& informativeText);
    void setExportEnabled(bool enabled);

    void didStartProvisionalLoad();
    void didFinishLoad();
    void didFailLoad(const LoadFailure& failure);
    void didFailResourceLoad(const LoadFailure& failure);
    void didCrash();
    void showURLError(const LoadFailure& failure);
    void openURL(const QUrl& url);

    MainInterface& interface_;
    Browser& browser_;
    std::unique_ptr<WebView> webView_;
    // Owned by the main window as its child window.
    QPointer<HVAttachedWindow> fUrlError;
    std::optional<QString> pageTitle_;

    QUrl fTargetUrl;
    std::shared_ptr<ProgressWindow> fProgress;
    std::shared_ptr<CaptureJob> fJob;
    bool maximizeCompatibility_ = false;
    bool createTextLayers_ = false;
    // An export waits for the page to finish loading.
    bool waitingForLoad_ = false;
    int loadWaitSeconds_ = 30;
    QTimer* loadWait_ = nullptr;
    QPointer<ExportPanel> savePanel_;
    QAction* exportAction_ = nullptr;
    QAction* screenshotMenu_ = nullptr;
};
