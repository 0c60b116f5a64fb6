/*
 * Drives each export from its request to reset(). startExport opens a shared progress dialog and
 * records the target; capture runs at once, or after a wait bounded by loadWait_ while the page is
 * still loading. capture freezes the page view, lets the event loop run for the pause, then
 * prepares a CapturePipeline. A PNG target is rendered and saved on the main thread, while a PSD
 * target starts a layer job that hands its outcome to writePsd and queues reset when it is done.
 * reset drops the job and pipeline and emits pageReleased and exportEnded; endExportWithoutReset
 * ends an export that never laid the page out.
 */
#include "app/ExportController.h"

#include "app/ExportDialog.h"
#include "app/ExportFormat.h"
#include "app/FileButton.h"
#include "app/MainWindow.h"
#include "app/MainWindowUi.h"
#include "app/PageView.h"
#include "app/ProgressWindow.h"
#include "app/SizeController.h"
#include "app/SupportAddress.h"
#include "engine/WebView.h"
#include "capture/CaptureJob.h"
#include "capture/CapturePipeline.h"
#include "psd/DocumentFile.h"
#include "psd/PsdExport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace {

// The folder the save dialog opens in: the last one chosen, at first the
// user's pictures.
QString& exportFolder()
{
    // The lambda runs on the first call only; later calls return the same string, which an
    // accepted save dialog overwrites with its folder. When the pictures folder does not exist,
    // the home folder is used.
    static QString folder = [] {
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        return QDir(pictures).exists() ? pictures : QDir::homePath();
    }();
    return folder;
}

// The progress dialog is shared with the capture job, whose worker thread may
// let go of it last: it is then deleted on the main thread.
std::shared_ptr<ProgressWindow> shareProgress(std::unique_ptr<ProgressWindow> dialog)
{
    // Ownership moves from the unique_ptr into the shared_ptr. Whichever owner lets go last runs
    // this deleter, which deletes the dialog directly on the dialog's own thread and otherwise
    // queues deleteLater, so the QObject is destroyed by its own thread's event loop.
    return std::shared_ptr<ProgressWindow>(dialog.release(), [](ProgressWindow* progress) {
        if (QThread::currentThread() == progress->thread())
            delete progress;
        else
            progress->deleteLater();
    });
}

const QString kScrollThroughKey = QStringLiteral("capture/scrollThrough");

// A choice the window remembers between runs.
QVariant remembered(const QString& key, const QVariant& fallback)
{
    // Each call opens the settings store under fixed organization and application names; a key
    // never stored yields the fallback.
    return QSettings(QStringLiteral("Tessary"), QStringLiteral("Tessary")).value(key, fallback);
}

void remember(const QString& key, const QVariant& value)
{
    QSettings(QStringLiteral("Tessary"), QStringLiteral("Tessary")).setValue(key, value);
}

} // namespace

ExportController::ExportController(MainWindowUi& ui, QObject* parent) : QObject(parent), ui_(ui)
{
    exportAction_ = new QAction(tr("&Export..."), this);
    exportAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    screenshotAction_ = new QAction(tr("&Copy Screenshot"), this);
    screenshotAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    connect(screenshotAction_, &QAction::triggered, this, &ExportController::copyScreenshotToClipboard);
    scrollThroughAction_ = new QAction(tr("&Scroll Through Pages Before Capturing Their Full Height"), this);
    scrollThroughAction_->setCheckable(true);
    scrollThroughAction_->setToolTip(tr("Sections that appear on scroll and images loaded near the window are captured "
                                        "as a reader who scrolled through the page sees them."));
    // Read back from the settings, checked when never stored; every toggle writes the new state
    // straight back, so it survives restarts.
    scrollThroughAction_->setChecked(remembered(kScrollThroughKey, true).toBool());
    connect(scrollThroughAction_, &QAction::toggled, this, [](bool on) { remember(kScrollThroughKey, on); });
    ui_.insertExportAction(exportAction_);
    ui_.insertExportAction(screenshotAction_);
    ui_.insertExportAction(scrollThroughAction_);
    // Both drag-out buttons call back into this controller, as their FileExporter, to write their
    // files.
    ui_.psdButton()->setExporter(this);
    ui_.pngButton()->setExporter(this);
    // Exports stay disabled until setExportEnabled(true) is called.
    setExportEnabled(false);

    loadWait_ = new QTimer(this);
    loadWait_->setSingleShot(true);
    // Single-shot timer, so a wait for a loading page ends at most once per export.
    connect(loadWait_, &QTimer::timeout, this, &ExportController::loadWaitExpired);
}

ExportController::~ExportController()
{
    // Cancels a running job and closes the dialog; the dialog object itself is freed only when its
    // last shared owner lets go.
    if (job_) job_->cancel();
    if (progress_) progress_->close();
}

void ExportController::setExportEnabled(bool enabled)
{
    ui_.psdButton()->setEnabled(enabled);
    ui_.pngButton()->setEnabled(enabled);
    exportAction_->setEnabled(enabled);
    screenshotAction_->setEnabled(enabled);
}

WebView* ExportController::webView() const
{
    return ui_.pageView()->webView();
}

CaptureOptions ExportController::captureOptions() const
{
    const PageView* view = ui_.pageView();
    const SizeController* sizes = ui_.sizeController();
    CaptureOptions options;
    // Clamped so that a collapsed view still gives a usable viewport: a width of 0 becomes 1.0.
    options.viewport = Size{double(std::max(view->width(), 1)), double(std::max(view->height(), 1))};
    options.fullHeight = sizes->useContentHeight();
    options.scale = sizes->scale();
    options.textLayers = createTextLayers_;
    options.shapes = shapeLayers_;
    // Maximum compatibility gives a depth of 5, otherwise 10.
    options.maxLayerDepth = ExportFormat::maxLayerDepth(maximizeCompatibility_);
    options.scrollThrough = scrollThroughAction_->isChecked();
    return options;
}

// --- Save dialog ------------------------------------------------------------------

ExportDialog* ExportController::exportDialog() const
{
    return exportDialog_.data();
}

void ExportController::openExportDialog(const QString& fileName)
{
    // Only one save dialog or export at a time: a request while either exists is ignored.
    if (exportDialog_ || progress_) return;
    auto* dialog = new ExportDialog(ui_.window(), exportFolder(), fileName);
    // Deleted when it closes; exportDialog_ is a QPointer, so it then reads null and a later call
    // can open a new dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    exportDialog_ = dialog;
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        if (result != QDialog::Accepted) return;
        const int index = dialog->formatIndex();
        // The extension is made to match the format: "page.jpg" with the PNG entry becomes
        // "page.png". An empty result starts nothing.
        const QUrl file = ExportFormat::fileURLForFormat(dialog->fileURL(), index);
        if (file.isEmpty()) return;
        // The dialog's choices are kept on the controller, where captureOptions and writePsd read
        // them, and they stay as the last choice for drag-out exports.
        maximizeCompatibility_ = ExportFormat::maximizeCompatibility(index);
        createTextLayers_ = dialog->textLayers();
        shapeLayers_ = dialog->shapeLayers();
        compress_ = dialog->smallerFile();
        exportFolder() = dialog->directory().absolutePath();
        dialog->hide();
        qInfo("Save as %s", qPrintable(file.toString()));
        startExport(file);
    });
    dialog->open();
}

// --- Export -----------------------------------------------------------------------

void ExportController::exportToFile(const QUrl& fileUrl)
{
    // A drop is completed with the file: wait here until it is written.
    QEventLoop loop;
    // The loop quits on exportEnded. Events keep being handled meanwhile. When startExport
    // refuses, no loop runs and the call returns at once with nothing written.
    connect(this, &ExportController::exportEnded, &loop, &QEventLoop::quit);
    if (startExport(fileUrl)) loop.exec();
}

bool ExportController::startExport(const QUrl& fileUrl)
{
    WebView* view = webView();
    // progress_ doubles as the running-export flag: while it exists, every further start is
    // refused.
    if (progress_ || !view) return false;
    progress_ = shareProgress(ProgressWindow::open(ui_.window(), tr("Capturing page")));
    targetUrl_ = fileUrl;
    if (!view->isLoading()) {
        capture();
        return true;
    }
    progress_->setMessage(tr("Waiting for page to load..."));
    waitingForLoad_ = true;
    // With the default of 30, the timer fires after 30000 ms unless the load finishes first.
    loadWait_->start(loadWaitSeconds_ * 1000);
    return true;
}

void ExportController::pageFinishedLoading()
{
    // An export that waited for the load starts now (once: a page that loads
    // again while it is captured does not start a second capture).
    WebView* view = webView();
    // An empty target means the export has already ended, so a late load signal starts nothing.
    if (waitingForLoad_ && !targetUrl_.isEmpty() && view && !view->isLoading()) capture();
}

void ExportController::pageFailedToLoad()
{
    // Ends without reset: the page was never laid out for a capture, so no pageReleased is needed.
    if (waitingForLoad_) endExportWithoutReset();
}

void ExportController::loadWaitExpired()
{
    WebView* view = webView();
    if (!waitingForLoad_ || !view) return;
    // A page that keeps loading (a stalled script or font host) is captured
    // as far as it has come, once its document is there.
    if (CapturePipeline::canCaptureWhileLoading(*view)) {
        qWarning("the page did not finish loading in %d s; capturing what has loaded", loadWaitSeconds_);
        capture();
        return;
    }
    endExportWithoutReset();
    showError(tr("The page did not load within %1 seconds.").arg(loadWaitSeconds_));
}

// Ends an export before any capture: it clears the wait, the target and the progress dialog and
// emits exportEnded, but leaves the page view and web view alone.
void ExportController::endExportWithoutReset()
{
    waitingForLoad_ = false;
    loadWait_->stop();
    targetUrl_.clear();
    if (progress_) progress_->close();
    progress_.reset();
    emit exportEnded();
}

void ExportController::capture()
{
    // Recorded before clearing the flag and passed to prepare, so the pipeline knows whether the
    // capture follows a waited-for load.
    const bool afterLoad = waitingForLoad_;
    waitingForLoad_ = false;
    loadWait_->stop();
    emit captureStarting();
    // captureStarting is emitted even when the export has already ended and nothing is captured.
    if (targetUrl_.isEmpty()) return;
    if (!webView()) {
        endExportWithoutReset();
        return;
    }
    // The view keeps its last frame while the page is laid out at the
    // viewport's size and captured; the window gets its pause to show that
    // (and the progress dialog) before the capture holds the main thread.
    ui_.pageView()->setCaptureInProgress(true);
    QTimer::singleShot(pauseBeforeCapture_, this, [this, afterLoad] {
        WebView* view = webView();
        // Checked again after the pause: the web view or the export may be gone by the time the
        // timer fires.
        if (!view || targetUrl_.isEmpty()) return;
        // Options are read now, so the viewport and the choices are those in effect when the
        // capture begins.
        pipeline_ = std::make_unique<CapturePipeline>(*view, captureOptions());
        const Status prepared = pipeline_->prepare(afterLoad);
        for (const QString& warning : pipeline_->warnings()) qWarning("%s", qPrintable(warning));
        if (!prepared) {
            showError(tr("The page could not be captured: %1").arg(prepared.message()));
            reset();
            return;
        }
        // A PNG is rendered and saved synchronously, so reset follows directly.
        if (ExportFormat::isPngFile(targetUrl_)) {
            capturePng();
            reset();
            return;
        }
        // The job hands its outcome to writePsd and, once it has cleaned up, queues reset onto
        // this object's thread, so reset always runs after writePsd and on the main thread.
        job_ = pipeline_->captureLayers(progress_,
            [this](Result<CaptureOutcome> outcome) { writePsd(outcome); },
            [this] { QMetaObject::invokeMethod(this, &ExportController::reset, Qt::QueuedConnection); });
    });
}

void ExportController::writePsd(const Result<CaptureOutcome>& outcome)
{
    // The target stays as it is until reset() runs after the job's clean-up.
    if (!outcome) {
        // Every alert from here is queued to the controller's thread, because writePsd runs on the
        // job's finishing thread.
        QMetaObject::invokeMethod(this, [this, message = outcome.message()] { showError(message); }, Qt::QueuedConnection);
        return;
    }
    for (const QString& warning : outcome->warnings) qWarning("%s", qPrintable(warning));
    const QString path = targetUrl_.toLocalFile();
    const Status written = PsdExport::write(*outcome->page, path, PsdWriteOptions{.compress = compress_});
    const QString support = supportAddress();
    // A file with no layers gets the alert that offers to report the URL; other write failures get
    // a plain error, with OutputFileNotCreated shown as the path-specific message.
    if (!written && written.error().is(Error::NoLayers)) {
        QMetaObject::invokeMethod(this, [this, support, message = written.message()] {
            showReportAlert(message,
                            tr("This could be a bug in Tessary - please report the URL to %1 so that the issue can be analyzed and fixed.").arg(support));
        }, Qt::QueuedConnection);
        return;
    }
    if (!written) {
        qWarning("%s", qPrintable(written.message()));
        const QString message = written.error().is(Error::OutputFileNotCreated) ? PsdExport::notCreatedMessage(path) : written.message();
        QMetaObject::invokeMethod(this, [this, message] { showError(message); }, Qt::QueuedConnection);
        return;
    }
    if (const QString note = PsdExport::formatNote(*outcome->page, path); !note.isEmpty()) qWarning("%s", qPrintable(note));
    // The file was written, but the capture stopped at a size limit, so the user is asked to
    // report the page.
    if (outcome->sizeLimitReached) {
        QMetaObject::invokeMethod(this, [this, support] {
            showReportAlert(tr("This page could not be fully captured with layers."),
                            tr("This can be caused by sneaky web page code or could be a bug in Tessary - please report the URL to %1 so that the issue can be analyzed and fixed.").arg(support));
        }, Qt::QueuedConnection);
    }
}

// --- PNG and clipboard --------------------------------------------------------------

Result<QByteArray> ExportController::capturePngData()
{
    WebView* view = webView();
    if (!view) return Error::engine(tr("There is no page to capture."));
    // The view stays frozen after this returns; callers end with reset().
    ui_.pageView()->setCaptureInProgress(true);
    // A pipeline already prepared by capture() for a PNG export is reused. Only a clipboard copy
    // creates one here, prepared as not following a load wait.
    if (!pipeline_) {
        pipeline_ = std::make_unique<CapturePipeline>(*view, captureOptions());
        if (Status prepared = pipeline_->prepare(false); !prepared) return prepared.error();
    }
    return pipeline_->renderPng();
}

void ExportController::capturePng()
{
    const QString path = targetUrl_.toLocalFile();
    auto png = capturePngData();
    if (!png) {
        showError(tr("The page could not be captured: %1").arg(png.message()));
        return;
    }
    // The detailed save error goes to the log; the user sees the message naming the path.
    if (Status saved = DocumentFile::save(*png, path); !saved) {
        qWarning("%s", qPrintable(saved.message()));
        showError(PsdExport::notCreatedMessage(path));
    }
}

void ExportController::copyScreenshotToClipboard()
{
    // Refused while an export runs, since the pipeline and the frozen view belong to that export.
    if (progress_ || !webView()) return;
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
    // Runs on success and failure alike, so every screenshot ends with pageReleased and a reload.
    reset();
}

// --- Alerts and the end of an export ------------------------------------------------

void ExportController::showError(const QString& message)
{
    // Window-modal and opened without blocking, then deleted when closed, so queued calls from
    // writePsd never stall the caller.
    auto* alert = new QMessageBox(QMessageBox::Warning, tr("Tessary"), message, QMessageBox::Ok, ui_.window());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->open();
}

void ExportController::showReportAlert(const QString& message, const QString& informativeText)
{
    auto* alert = new QMessageBox(QMessageBox::Information, tr("Tessary"), message, QMessageBox::Ok, ui_.window());
    alert->setInformativeText(informativeText);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    // An ActionRole button that emits reportRequested; OK stays the default so Return just
    // dismisses.
    QPushButton* report = alert->addButton(tr("Report URL"), QMessageBox::ActionRole);
    alert->setDefaultButton(QMessageBox::Ok);
    connect(report, &QPushButton::clicked, this, &ExportController::reportRequested);
    alert->open();
}

void ExportController::reset()
{
    // The pipeline holds the web view that is about to be replaced.
    job_.reset();
    pipeline_.reset();
    emit pageReleased();
    // Unfreezes the page view only after the pipeline is gone.
    ui_.pageView()->setCaptureInProgress(false);
    targetUrl_.clear();
    if (progress_) progress_->close();
    progress_.reset();
    emit exportEnded();
}
