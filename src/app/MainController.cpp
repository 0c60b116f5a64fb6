/*
 * Wires the main window's menu items and address field to page loading, and owns the current web
 * view, replacing it whenever a fresh one is needed. The web view's signals arrive queued and
 * drive the address field, the window title, the drag-out buttons' file names and the export
 * controller's view of the page. Failures show in a popover under the address field. Titles are
 * remembered as the page announces them, so names and the window title never need to ask the page.
 */
#include "app/MainController.h"

#include "app/AddressField.h"
#include "app/ExportController.h"
#include "app/FileButton.h"
#include "app/LoadErrorText.h"
#include "app/MainWindow.h"
#include "app/MainWindowUi.h"
#include "app/PageView.h"
#include "app/Popover.h"
#include "app/SizeController.h"
#include "app/SupportAddress.h"
#include "app/UrlToOpen.h"
#include "engine/Browser.h"
#include "engine/Resources.h"
#include "engine/WebView.h"
#include "model/FileNames.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

MainController::MainController(MainWindowUi& ui, Browser& browser, QObject* parent)
    : QObject(parent), ui_(ui), browser_(browser)
{
    connect(ui_.addressField(), &QLineEdit::returnPressed, this, &MainController::urlEntered);
    connect(ui_.openFileAction(), &QAction::triggered, this, &MainController::openFile);
    connect(ui_.openLocationAction(), &QAction::triggered, this, &MainController::openLocation);
    connect(ui_.sendFeedbackAction(), &QAction::triggered, this, &MainController::sendFeedback);
    connect(ui_.quitAction(), &QAction::triggered, ui_.window(), &QWidget::close);
    exports_ = std::make_unique<ExportController>(ui_);
    // The name is proposed when the item is chosen, so it follows the latest title.
    connect(exports_->exportAction(), &QAction::triggered, this, [this] { exports_->openExportDialog(proposedFileName()); });
    connect(exports_.get(), &ExportController::captureStarting, this, &MainController::closeLoadErrorPopover);
    connect(exports_.get(), &ExportController::pageReleased, this, [this] {
        closeLoadErrorPopover();
        reloadInFreshView();
    });
    connect(exports_.get(), &ExportController::reportRequested, this, &MainController::sendFeedback);
}

MainController::~MainController()
{
    // The export controller goes first, while the web view it works with still exists; then the
    // page view lets go of the web view before the member deletes it.
    exports_.reset();
    ui_.pageView()->setWebView(nullptr);
}

void MainController::reloadInFreshView()
{
    // The address is read before createWebView discards the old view; with no view, or one that
    // never loaded, the fresh view stays empty.
    const QUrl url = webView_ ? webView_->mainFrameURL() : QUrl();
    createWebView();
    if (webView_ && !url.isEmpty()) webView_->load(url);
}

void MainController::finishStartup()
{
    // Only a view with no main-frame address yet gets the welcome page.
    if (webView_ && webView_->mainFrameURL().isEmpty()) openURL(welcomeURL());
    ui_.window()->moveFocusTo(ui_.addressField());
}

void MainController::createWebView()
{
    PageView* view = ui_.pageView();
    // The page view is detached and the old view's signals disconnected before it is destroyed;
    // the remembered title goes with it, since it belonged to the old page.
    view->setWebView(nullptr);
    if (webView_) webView_->disconnect(this);
    webView_.reset();
    pageTitle_.reset();
    updateWindowTitle();
    auto page = browser_.newPage();
    // On failure the controller is left with no web view; the methods reached from the menus and
    // the address field check webView_ before using it.
    if (!page) {
        QMessageBox::critical(ui_.window(), tr("Tessary"), tr("The page could not be created: %1").arg(page.message()));
        return;
    }
    webView_ = std::move(*page);
    // Queued connections: the handlers run from the event loop, after the web view's own signal
    // emission has returned.
    connect(webView_.get(), &WebView::loadStarted, this, &MainController::onLoadStarted, Qt::QueuedConnection);
    connect(webView_.get(), &WebView::loadFinished, this, &MainController::onLoadFinished, Qt::QueuedConnection);
    connect(webView_.get(), &WebView::loadFailed, this, &MainController::onLoadFailed, Qt::QueuedConnection);
    connect(webView_.get(), &WebView::resourceLoadFailed, this, &MainController::onResourceLoadFailed, Qt::QueuedConnection);
    connect(webView_.get(), &WebView::crashed, this, &MainController::onPageCrashed, Qt::QueuedConnection);
    connect(webView_.get(), &WebView::titleChanged, this, [this](const QString& title) {
        pageTitle_ = title;
        updateButtonFilenames();
        updateWindowTitle();
    }, Qt::QueuedConnection);
    view->setWebView(webView_.get());
    ui_.sizeController()->setPageView(view);
}

void MainController::urlEntered()
{
    closeLoadErrorPopover();
    QString text = ui_.addressField()->text();
    if (text.isEmpty() || !webView_) return;
    // A path of an existing file or folder opens as a drop of it would;
    // anything else is an address, "http://" when it names no scheme.
    const std::optional<QUrl> typedPath = UrlToOpen::fromTypedPath(text);
    if (!typedPath && !text.contains(QLatin1String("://"))) text = QStringLiteral("http://%1").arg(text);
    const QUrl url = typedPath ? *typedPath : QUrl(text, QUrl::StrictMode);
    if (url.isValid() && !url.isEmpty()) {
        // The page reports the new address only when the load has started.
        webView_->load(url);
        ui_.addressField()->setText(url.toString());
        return;
    }
    // An invalid address puts back the page's current address, or leaves the typed text when
    // nothing is loaded.
    if (webView_->mainFrameURL().isEmpty()) return;
    ui_.addressField()->setText(webView_->mainFrameURL().toString());
}

void MainController::openFile()
{
    auto* dialog = new QFileDialog(ui_.window(), tr("Open"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setOption(QFileDialog::DontUseNativeDialog, false);
    dialog->setNameFilters({tr("Web pages (*.html *.htm *.xhtml *.shtml)"), tr("All files (*)")});
    // The dialog deletes itself on close; the selection is filtered to existing files before
    // UrlToOpen picks the one to load.
    connect(dialog, &QFileDialog::accepted, this, [this, dialog] {
        QStringList paths;
        for (const QUrl& url : dialog->selectedUrls()) paths << url.toLocalFile();
        openURL(UrlToOpen::fromUrls(UrlToOpen::existingFileUrls(paths)));
    });
    dialog->open();
}

void MainController::openLocation()
{
    ui_.window()->moveFocusTo(ui_.addressField());
    ui_.addressField()->selectAll();
}

void MainController::sendFeedback()
{
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + supportAddress()));
}

void MainController::openFiles(const QStringList& documents)
{
    QStringList paths;
    QList<QUrl> addresses;
    for (const QString& document : documents) {
        if (QFileInfo::exists(document))
            paths << document;
        else if (document.contains(QLatin1String("://")))
            addresses << QUrl(document, QUrl::StrictMode);
        else
            addresses << QUrl(QStringLiteral("http://%1").arg(document), QUrl::StrictMode);
    }
    QList<QUrl> urls = UrlToOpen::existingFileUrls(paths);
    for (const QUrl& address : addresses)
        if (address.isValid()) urls << address;
    openURL(UrlToOpen::fromUrls(urls));
}

void MainController::openURL(const QUrl& url)
{
    if (webView_ && !url.isEmpty()) webView_->load(url);
}

QUrl MainController::welcomeURL()
{
    return QUrl::fromLocalFile(Resources::path(QStringLiteral("welcome"), QStringLiteral("html")));
}

bool MainController::isWelcomeURL() const
{
    // Only paths are compared, so the welcome page still counts with a query or fragment added.
    return webView_ && webView_->mainFrameURL().path() == welcomeURL().path();
}

// --- Loading ----------------------------------------------------------------------

void MainController::onLoadStarted()
{
    closeLoadErrorPopover();
    // On the welcome page the field stays empty, so its placeholder shows.
    ui_.addressField()->setText(isWelcomeURL() ? QString() : webView_->mainFrameURL().toString());
}

void MainController::onLoadFinished()
{
    updateButtonFilenames();
    // Export is offered for every page but the welcome page; the export controller is told after
    // pageLoaded has been emitted.
    exports_->setExportEnabled(!isWelcomeURL());
    emit pageLoaded();
    exports_->pageFinishedLoading();
}

void MainController::onLoadFailed(const LoadFailure& failure)
{
    const char* prefix = failure.kind == LoadFailure::Kind::Provisional ? "provisional load failed" : "load failed";
    qWarning("%s: %s %s", prefix, qPrintable(failure.errorText), qPrintable(failure.url));
    // An export waiting for this page ends; the popover says why.
    exports_->pageFailedToLoad();
    showLoadFailure(failure);
}

void MainController::onResourceLoadFailed(const LoadFailure& failure)
{
    qWarning("resource loading error: %s %s", qPrintable(failure.errorText), qPrintable(failure.url));
    // Only failed resources of local files are shown; any other is just logged.
    if (isLocalFileError(failure)) showLoadFailure(failure);
}

void MainController::onPageCrashed()
{
    qWarning("the page crashed: %s", webView_ ? qPrintable(webView_->mainFrameURL().toString()) : "");
    // A capture fails by itself and starts over with a new page; otherwise
    // the view keeps its last frame and says what happened.
    if (exports_->capturing()) return;
    exports_->pageFailedToLoad();
    showLoadError(tr("The page stopped working (the browser's page process ended).\nEnter the address again to reload it."));
}

bool MainController::isLocalFileError(const LoadFailure& failure)
{
    return failure.isFileURL();
}

void MainController::showLoadFailure(const LoadFailure& failure)
{
    // A local-file failure gets the missing-resources advice, any other a sentence for its code;
    // since showLoadError keeps the first popover, a later failure does not replace it.
    showLoadError(isLocalFileError(failure) ? tr("Missing resources: When opening local files,\nplease include all files and folders required by the page.")
                                          : LoadErrorText::describe(failure.errorText));
    updateButtonFilenames();
}

// --- File names -------------------------------------------------------------------

QString MainController::proposedFileName() const
{
    // The title the page last announced: asking the page itself could wait
    // behind a dialog the page shows.
    return FileNames::proposedFileName(pageTitle_, webView_ ? webView_->mainFrameURL().toString() : QString());
}

QString MainController::windowTitle(const std::optional<QString>& pageTitle)
{
    const QString name = QStringLiteral("Tessary");
    // simplified trims and collapses whitespace, so a title of spaces counts as none, and "  My
    // Page " becomes "My Page" followed by an em dash and the program's name.
    const QString title = pageTitle ? pageTitle->simplified() : QString();
    return title.isEmpty() ? name : QStringLiteral("%1 \u2014 %2").arg(title, name);
}

void MainController::updateWindowTitle()
{
    // The welcome page is the program's own: its name alone.
    ui_.window()->setWindowTitle(windowTitle(isWelcomeURL() ? std::nullopt : pageTitle_));
}

void MainController::updateButtonFilenames()
{
    const QString name = proposedFileName();
    // Both buttons share the base name and differ only by extension: a base "News" gives
    // "News.psd" and "News.png".
    ui_.psdButton()->setFilename(name + QStringLiteral(".psd"));
    ui_.pngButton()->setFilename(name + QStringLiteral(".png"));
}

void MainController::showLoadError(const QString& message)
{
    if (loadErrorPopover_) return;
    MainWindow* window = ui_.window();
    auto* label = new QLabel(message);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    QFont font = label->font();
    // Text a tenth larger than the label's default.
    font.setPointSizeF(font.pointSizeF() * 1.1);
    label->setFont(font);
    label->adjustSize();

    loadErrorPopover_ = new Popover(label, loadErrorPopoverTip(), window, Popover::Side::BelowRightwards, 0);
    loadErrorPopover_->setViewMargin(10);
    loadErrorPopover_->show();
    // The toolbar may lay the field out anew (the size fields come and go):
    // the popover follows it, and goes when the field is hidden.
    ui_.addressField()->installEventFilter(this);
}

QPointF MainController::loadErrorPopoverTip() const
{
    // The arrow points into the address field, a little way from its start.
    const AddressField* url = ui_.addressField();
    // Example: a field whose top left is at (200, 8) in the window and which is 30 pixels high
    // gives a tip at (215, 30.5).
    return QPointF(url->mapTo(ui_.window(), QPoint(0, 0))) + QPointF(15, 0.75 * url->height());
}

bool MainController::eventFilter(QObject* watched, QEvent* event)
{
    // Events of other objects, or with no popover, pass through untouched; the filter never
    // consumes an event.
    if (watched == ui_.addressField() && loadErrorPopover_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            loadErrorPopover_->setPoint(loadErrorPopoverTip(), loadErrorPopover_->side());
            break;
        case QEvent::Hide:
            // The field itself hidden, not the whole window.
            if (!ui_.addressField()->isVisibleTo(ui_.window())) closeLoadErrorPopover();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void MainController::closeLoadErrorPopover()
{
    // The filter is removed first, even with no popover shown, so it never stays installed.
    ui_.addressField()->removeEventFilter(this);
    if (!loadErrorPopover_) return;
    // The pointer is cleared before the popover is hidden and deleted, so loadErrorPopover()
    // returns null from the moment closing starts.
    Popover* popover = loadErrorPopover_.data();
    loadErrorPopover_.clear();
    popover->hide();
    delete popover;
}
