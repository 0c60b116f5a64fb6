#pragma once

#include "app/FileExporter.h"
#include "capture/CaptureOptions.h"
#include "model/Result.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <memory>

class CaptureJob;
class CapturePipeline;
class ExportDialog;
class MainWindowUi;
class ProgressWindow;
class QAction;
class QTimer;
class WebView;
struct CaptureOutcome;

// The window's exports: turns the page shown (the page view's web view) into
// a PSD or PNG file or a clipboard image. Owns the save dialog, the drag-out
// buttons' files, the progress dialog, the capture and its alerts. Every
// export ends with reset(), after which pageReleased asks the owner to load
// the page again in a fresh web view.
class ExportController : public QObject, public FileExporter {
    Q_OBJECT

public:
    explicit ExportController(MainWindowUi& ui, QObject* parent = nullptr);
    ~ExportController() override;

    void setExportEnabled(bool enabled);

    // Runs the save dialog, proposing `fileName` (a base name without
    // extension); the dialog keeps the name's extension in step with its
    // format choice, and accepting it starts the export.
    void openExportDialog(const QString& fileName);
    // Exports the page to `fileUrl` (a PNG when its extension is "png", else
    // a PSD) and returns once the export has ended, so that a drag-out
    // button's file exists when the drop is completed.
    void exportToFile(const QUrl& fileUrl) override;
    // Starts an export to `fileUrl` and returns at once; exportEnded follows.
    // False when another export is running (or there is no page): nothing
    // is started.
    bool startExport(const QUrl& fileUrl);
    // Lays the page out at the chosen viewport and captures it.
    void capture();
    // The page as PNG data, at the chosen viewport size and scale.
    Result<QByteArray> capturePngData();
    void copyScreenshotToClipboard();
    void showError(const QString& message);
    // Ends an export; pageReleased has the page loaded again in a fresh web
    // view.
    void reset();

    // What the page's loading means for an export: one waiting for the load
    // starts or ends; a crash is reported unless a capture is running (it
    // fails by itself).
    void pageFinishedLoading();
    void pageFailedToLoad();
    bool capturing() const { return job_ != nullptr; }

    // The export's state: the file being written, the progress dialog and
    // the capture job while they exist, and the save dialog while it is open.
    QUrl targetUrl() const { return targetUrl_; }
    ProgressWindow* progress() const { return progress_.get(); }
    std::shared_ptr<CaptureJob> job() const { return job_; }
    ExportDialog* exportDialog() const;
    bool maximizeCompatibility() const { return maximizeCompatibility_; }
    // Whether PSD files are written with compressed channels: the save
    // dialog's last choice, also used by the drag-out button.
    bool compress() const { return compress_; }
    // The "Export..." menu item. The owner connects it to openExportDialog,
    // with the name it proposes for the page's files.
    QAction* exportAction() const { return exportAction_; }
    QAction* screenshotAction() const { return screenshotAction_; }
    // Whether a whole-height export first scrolls through the page as a
    // reader would (checked unless the user turned it off; remembered).
    QAction* scrollThroughAction() const { return scrollThroughAction_; }

    // How long an export waits for a page that is still loading before it
    // captures what has loaded (30 s unless set).
    int loadWaitSeconds() const { return loadWaitSeconds_; }
    void setLoadWaitSeconds(int seconds) { loadWaitSeconds_ = seconds; }

    // How long the window's event loop runs between freezing the page view
    // and preparing the capture. Preparing holds the main thread (it lays the
    // page out at the viewport's size and lets it settle), and a PNG or
    // clipboard capture holds it to the end; the pause lets the progress
    // dialog be mapped and painted, the closed popover leave the screen and
    // screencast frames already on their way be dropped first, so the window
    // shows its last frame under the dialog all along. Tests that do not
    // look at the window meanwhile shorten it.
    static constexpr std::chrono::milliseconds kPauseBeforeCapture{250};
    std::chrono::milliseconds pauseBeforeCapture() const { return pauseBeforeCapture_; }
    void setPauseBeforeCapture(std::chrono::milliseconds pause) { pauseBeforeCapture_ = pause; }

signals:
    // An export ended: the file is written, or its failure was reported.
    void exportEnded();
    // The page is about to be laid out and captured: the owner closes the
    // load-error popover.
    void captureStarting();
    // An export is done with the page, which it left laid out for its
    // capture: the owner closes the load-error popover and loads the page
    // again in a fresh web view (and shows that in the page view).
    void pageReleased();
    // The user asked to report the page a capture failed on (an alert's
    // "Report URL" button).
    void reportRequested();

private:
    // The page shown: the page view's web view, null when there is none.
    WebView* webView() const;
    CaptureOptions captureOptions() const;
    void loadWaitExpired();
    void endExportWithoutReset();
    void capturePng();
    // Writes the finished layers to the target file; runs on the job's
    // finishing thread, alerts go to the main thread.
    void writePsd(const Result<CaptureOutcome>& outcome);
    void showReportAlert(const QString& message, const QString& informativeText);

    MainWindowUi& ui_;

    QUrl targetUrl_;
    std::shared_ptr<ProgressWindow> progress_;
    std::unique_ptr<CapturePipeline> pipeline_;
    std::shared_ptr<CaptureJob> job_;
    bool maximizeCompatibility_ = false;
    bool createTextLayers_ = false;
    bool compress_ = false;
    bool shapeLayers_ = false;
    // An export waits for the page to finish loading.
    bool waitingForLoad_ = false;
    int loadWaitSeconds_ = 30;
    std::chrono::milliseconds pauseBeforeCapture_ = kPauseBeforeCapture;
    QTimer* loadWait_ = nullptr;
    QPointer<ExportDialog> exportDialog_;
    QAction* exportAction_ = nullptr;
    QAction* screenshotAction_ = nullptr;
    QAction* scrollThroughAction_ = nullptr;
};
