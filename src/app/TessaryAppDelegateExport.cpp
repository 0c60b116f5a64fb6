// The export half of the application's controller: the save dialog, the
// drag-out buttons' files, the clipboard copy, the capture and its alerts.

#include "app/TessaryAppDelegate.h"

#include "jobs/CaptureJob.h"
#include "app/ExportFormat.h"
#include "app/ExportPanel.h"
#include "app/FileButton.h"
#include "app/MainInterface.h"
#include "app/MainWindow.h"
#include "capture/PageSettling.h"
#include "app/PageView.h"
#include "engine/PngCodec.h"
#include "app/ProgressWindow.h"
#include "app/PsdExport.h"
#include "app/SizeController.h"
#include "engine/WebView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cmath>

namespace {

// The folder the save dialog opens in: the last one chosen, at first the
// user's pictures.
QString& exportFolder()
{
    static QString folder = [] {
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        return QDir(pictures).exists() ? pictures : QDir::homePath();
    }();
    return folder;
}

// The progress sheet is shared with the capture job, whose worker thread may
// let go of it last: it is then deleted on the main thread.
std::shared_ptr<ProgressWindow> shareProgress(std::unique_ptr<ProgressWindow> sheet)
{
    // Ownership moves from the unique_ptr into a shared_ptr with a custom deleter, so the deleter
    // runs wherever the last holder lets go.
    return std::shared_ptr<ProgressWindow>(sheet.release(), [](ProgressWindow* progress) {
        // Qt does not allow a QObject to be deleted from another thread. On the sheet's own thread
        // it is deleted at once; elsewhere deleteLater posts the deletion to the sheet's thread.
        if (QThread::currentThread() == progress->thread())
            delete progress;
        else
            progress->deleteLater();
    });
}

// The area a capture covers: the viewport's width and its height, or the
// page's full height; whole pixels.
Size captureSize(ViewportSize target)
{
    // Fractional sizes are rounded down: a target of 1024.7 by 768.2 captures 1024 by 768.
    return Size{std::floor(target.width), std::floor(target.height)};
}

} // namespace

QString TessaryAppDelegate::supportAddress()
{
    return QStringLiteral("support@tessary.app");
}

// Must run before anything that enables, starts or times an export, since setExportEnabled,
// startExport and capture dereference the two actions and the timer created here. This makes the
// delegate the handler of both drag-out buttons, and every export control starts disabled.
void TessaryAppDelegate::createExportActions()
{
    exportAction_ = new QAction(tr("&Export..."), this);
    exportAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(exportAction_, &QAction::triggered, this, &TessaryAppDelegate::export_);
    screenshotMenu_ = new QAction(tr("&Copy Screenshot"), this);
    screenshotMenu_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    connect(screenshotMenu_, &QAction::triggered, this, &TessaryAppDelegate::copyScreenshotToClipboard);
    interface_.insertExportAction(exportAction_);
    interface_.insertExportAction(screenshotMenu_);
    interface_.psdButton()->setHandler(this);
    interface_.pngButton()->setHandler(this);
    setExportEnabled(false);

    // One single-shot timer serves every export. startExport restarts it, and capture and
    // endExportWithoutReset stop it, so a stale timeout is rare and is also ignored by
    // loadWaitExpired's flag check.
    loadWait_ = new QTimer(this);
    loadWait_->setSingleShot(true);
    connect(loadWait_, &QTimer::timeout, this, &TessaryAppDelegate::loadWaitExpired);
}

void TessaryAppDelegate::setExportEnabled(bool enabled)
{
    // All four export controls change together, so the buttons and the menu items never disagree.
    interface_.psdButton()->setEnabled(enabled);
    interface_.pngButton()->setEnabled(enabled);
    exportAction_->setEnabled(enabled);
    screenshotMenu_->setEnabled(enabled);
}

// --- Save dialog ------------------------------------------------------------------

ExportPanel* TessaryAppDelegate::savePanel() const
{
    return savePanel_.data();
}

void TessaryAppDelegate::export_()
{
    // Only one dialog or export at a time: an open dialog (savePanel_ still non-null) or an
    // existing progress sheet makes this a no-op.
    if (savePanel_ || fProgress) return;
    auto* panel = new ExportPanel(interface_.window(), exportFolder(), proposedFileName());
    // The dialog frees itself when it closes, and savePanel_, being a QPointer, then reads null,
    // which lets the next export_ open a new dialog.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::WindowModal);
    savePanel_ = panel;
    // Runs on every close. A rejected dialog, or a format whose file URL comes back empty, ends
    // here with nothing started. Otherwise the options are stored in members first, because the
    // deferred capture reads them later.
    connect(panel, &QDialog::finished, this, [this, panel](int result) {
        if (result != QDialog::Accepted) return;
        const int index = panel->formatIndex();
        const QUrl file = ExportFormat::fileURLForFormat(panel->fileURL(), index);
        if (file.isEmpty()) return;
        maximizeCompatibility_ = ExportFormat::maximizeCompatibility(index);
        createTextLayers_ = panel->textLayers();
        // Remembering the chosen directory makes the next dialog open there, since exportFolder
        // returns the same static string each time.
        exportFolder() = panel->directory().absolutePath();
        panel->hide();
        qInfo("Save as %s", qPrintable(file.toString()));
        startExport(file);
    });
    panel->open();
}

// --- Export -----------------------------------------------------------------------

void TessaryAppDelegate::createFile(const QUrl& fileUrl)
{
    // A drop is completed with the file: wait here until it is written.
    QEventLoop loop;
    // The connection is made before starting, so an exportEnded emitted at any point while the
    // export runs quits the loop. When startExport refuses, no export runs and the loop is never
    // entered. The nested loop keeps events flowing while the capture proceeds.
    connect(this, &TessaryAppDelegate::exportEnded, &loop, &QEventLoop::quit);
    if (startExport(fileUrl)) loop.exec();
}

bool TessaryAppDelegate::startExport(const QUrl& fileUrl)
{
    // A non-null fProgress marks a running export; export_ and copyScreenshotToClipboard test the
    // same member.
    if (fProgress || !webView_) return false;
    fProgress = shareProgress(ProgressWindow::blockWindow(interface_.window(), tr("Capturing page")));
    fTargetUrl = fileUrl;
    // An idle view is captured at once. A loading one sets the waiting flag and arms the timer.
    // The wait ends either in loadWaitExpired or in a call to capture, which clears the flag and
    // stops the timer.
    if (!webView_->isLoading()) {
        capture();
        return true;
    }
    fProgress->setMessage(tr("Waiting for page to load..."));
    waitingForLoad_ = true;
    // Seconds become milliseconds: the default 30 arms a 30000 ms timer.
    loadWait_->start(loadWaitSeconds_ * 1000);
    return true;
}

void TessaryAppDelegate::loadWaitExpired()
{
    // A timeout arriving after capture has already cleared the flag does nothing.
    if (!waitingForLoad_ || !webView_) return;
    // A page that keeps loading (a stalled script or font host) is captured
    // as far as it has come, once its document is there.
    auto state = webView_->evaluateWebScript(QStringLiteral("document.readyState"));
    // A failed evaluation, or a document still in "loading", ends the export with an error. Any
    // other state, such as "interactive" or "complete", is captured as it stands.
    if (state && state->isValue() && state->toString() != QLatin1String("loading")) {
        qWarning("the page did not finish loading in %d s; capturing what has loaded", loadWaitSeconds_);
        capture();
        return;
    }
    endExportWithoutReset();
    showError(tr("The page did not load within %1 seconds.").arg(loadWaitSeconds_));
}

// Ends an export that never captured anything. Unlike reset, this keeps the current web view, so
// the page is not loaded again. The exportEnded signal still lets createFile's loop return.
void TessaryAppDelegate::endExportWithoutReset()
{
    waitingForLoad_ = false;
    loadWait_->stop();
    fTargetUrl.clear();
    if (fProgress) fProgress->close();
    fProgress.reset();
    emit exportEnded();
}

void TessaryAppDelegate::capture()
{
    // The flag is read before it is cleared, so the deferred step knows whether this capture
    // follows a load wait.
    const bool afterLoad = waitingForLoad_;
    waitingForLoad_ = false;
    loadWait_->stop();
    clearErrorWindows();
    // An export that has already ended has no target, so a late call starts nothing.
    if (fTargetUrl.isEmpty()) return;
    if (!webView_) {
        endExportWithoutReset();
        return;
    }
    // The view keeps its last frame while the page is laid out at the
    // viewport's size, device pixel ratio 1, and captured.
    interface_.pageView()->setCaptureInProgress(true);
    // The capture runs 250 ms later. The lambda checks again because reset or
    // endExportWithoutReset may have cleared the target, or the view may be gone, in the meantime.
    QTimer::singleShot(250, this, [this, afterLoad] {
        if (!webView_ || fTargetUrl.isEmpty()) return;
        // A page that has just loaded gets a moment for its fonts and late
        // requests; one that has been on screen has had it, except for the
        // images it loads only when scrolled near, which a full-height
        // capture needs.
        if (afterLoad || interface_.sizeController()->useContentHeight()) waitForPageToSettle(*webView_);
        // A PNG is captured synchronously here and followed at once by reset. A PSD goes to a
        // capture job whose clean-up calls reset.
        if (ExportFormat::isPngFile(fTargetUrl)) {
            capturePng();
            reset();
            return;
        }
        // fJob holds the delegate's strong reference. The callbacks hold only weak ones, so once
        // reset drops the job they no longer keep it alive: writing is skipped, and a failure
        // reports the cancellation message.
        auto job = std::make_shared<CaptureJob>();
        fJob = job;
        job->setScale(float(interface_.sizeController()->scale()));
        // The job shares the progress sheet, which is why shareProgress gives it a thread-aware
        // deleter.
        job->setProgressHandler(fProgress);
        job->setCreateTextLayers(createTextLayers_);
        job->setMaxLayerDepth(ExportFormat::maxLayerDepth(maximizeCompatibility_));
        std::weak_ptr<CaptureJob> weakJob = job;
        job->runForWebView(*webView_, captureSize(interface_.sizeController()->targetSize()), [this, weakJob] {
            if (auto job = weakJob.lock()) writePsdForJob(job);
        });
        job->onFail([this, weakJob] {
            auto job = weakJob.lock();
            const QString message = job && job->error() ? job->error()->localizedDescription() : tr("The capture was cancelled.");
            // The alert is queued to the delegate's thread, since the failure may be reported on
            // the job's thread.
            QMetaObject::invokeMethod(this, [this, message] { showError(message); }, Qt::QueuedConnection);
        });
        // Clean-up ends every PSD export, successful or failed, in reset on the delegate's thread.
        // That reloads the page and emits exportEnded.
        job->onCleanup([this] { QMetaObject::invokeMethod(this, &TessaryAppDelegate::reset, Qt::QueuedConnection); });
    });
}

void TessaryAppDelegate::writePsdForJob(const std::shared_ptr<CaptureJob>& job)
{
    // The target stays as it is until reset() runs after the job's clean-up.
    const PsdExport::Result result = PsdExport::write(*job->page(), job->sizeLimitReached(), fTargetUrl.toLocalFile());
    const QString support = supportAddress();
    // A written file needs no alert. Every other outcome queues a main-thread alert, because this
    // runs on the job's thread and widgets must be created on the main thread.
    switch (result.outcome) {
    case PsdExport::Outcome::Written:
        return;
    case PsdExport::Outcome::NoLayers:
        QMetaObject::invokeMethod(this, [this, support] {
            showReportAlert(tr("No layers were found on this page."),
                            tr("This could be a bug in Tessary - please report the URL to %1 so that the issue can be analyzed and fixed.").arg(support));
        }, Qt::QueuedConnection);
        return;
    case PsdExport::Outcome::WrittenIncomplete:
        QMetaObject::invokeMethod(this, [this, support] {
            showReportAlert(tr("This page could not be fully captured with layers."),
                            tr("This can be caused by sneaky web page code or could be a bug in Tessary - please report the URL to %1 so that the issue can be analyzed and fixed.").arg(support));
        }, Qt::QueuedConnection);
        return;
    case PsdExport::Outcome::NotCreated:
        QMetaObject::invokeMethod(this, [this, message = result.error] { showError(message); }, Qt::QueuedConnection);
        return;
    }
}

// --- PNG and clipboard --------------------------------------------------------------

Result<QByteArray> TessaryAppDelegate::capturePngData()
{
    // Each failure returns its error without capturing. Capture mode stays on until reset turns it
    // off.
    if (!webView_) return EngineError{tr("There is no page to capture.")};
    interface_.pageView()->setCaptureInProgress(true);
    // If the scrollbars cannot be turned off, the capture stops with that error.
    if (Status s = webView_->disableScrollbars(); !s) return s.error();
    const Size size = captureSize(interface_.sizeController()->targetSize());
    // The image covers the rectangle from the page's origin at the capture size, rendered at the
    // chosen scale.
    auto image = webView_->imageForRect(Rect{0, 0, size.width, size.height}, false, interface_.sizeController()->scale());
    if (!image) return image.error();
    return PngCodec::encode(**image);
}

void TessaryAppDelegate::capturePng()
{
    const QString path = fTargetUrl.toLocalFile();
    auto png = capturePngData();
    if (!png) {
        showError(tr("The page could not be captured: %1").arg(png.message()));
        return;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed open,
    // a short write or a failed commit therefore leaves any existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*png) != png->size() || !file.commit()) {
        qWarning("cannot write %s: %s", qPrintable(path), qPrintable(file.errorString()));
        showError(PsdExport::notCreatedMessage(path));
    }
}

void TessaryAppDelegate::copyScreenshotToClipboard()
{
    // Refused while an export runs, by the same guard as startExport.
    if (fProgress || !webView_) return;
    // The capture is synchronous, so the wait cursor covers exactly its duration.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto png = capturePngData();
    QApplication::restoreOverrideCursor();
    if (png) {
        // The clipboard takes ownership of the mime data.
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/png"), *png);
        QGuiApplication::clipboard()->setMimeData(data);
    } else {
        showError(tr("The page could not be captured: %1").arg(png.message()));
    }
    // reset runs whatever the outcome, undoing the capture's changes to the view by loading the
    // page in a fresh one. It emits exportEnded even though no export was started.
    reset();
}

// --- Alerts and the end of an export ------------------------------------------------

void TessaryAppDelegate::showError(const QString& message)
{
    auto* alert = new QMessageBox(QMessageBox::Warning, tr("Tessary"), message, QMessageBox::Ok, interface_.window());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    // open() shows the window-modal alert and returns at once; the alert deletes itself when
    // closed.
    alert->open();
}

void TessaryAppDelegate::showReportAlert(const QString& message, const QString& informativeText)
{
    auto* alert = new QMessageBox(QMessageBox::Information, tr("Tessary"), message, QMessageBox::Ok, interface_.window());
    alert->setInformativeText(informativeText);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    QPushButton* report = alert->addButton(tr("Report URL"), QMessageBox::ActionRole);
    alert->setDefaultButton(QMessageBox::Ok);
    // The extra button calls sendFeedback, while Ok stays the default button.
    connect(report, &QPushButton::clicked, this, &TessaryAppDelegate::sendFeedback);
    alert->open();
}

void TessaryAppDelegate::reset()
{
    clearErrorWindows();
    fJob.reset();
    // The URL is read before createWebView replaces the view, then loaded into the new one.
    // Without a view, or with an empty URL, nothing is loaded.
    const QUrl url = webView_ ? webView_->mainFrameURL() : QUrl();
    createWebView();
    interface_.pageView()->setCaptureInProgress(false);
    if (webView_ && !url.isEmpty()) webView_->setMainFrameURL(url);
    // The target, sheet and job are cleared so the next startExport or export_ is accepted.
    fTargetUrl.clear();
    if (fProgress) fProgress->close();
    fProgress.reset();
    emit exportEnded();
}
