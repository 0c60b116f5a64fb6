/*
 * Each fixture builds on WindowTest, which opens the page named by page() in a real main window
 * and controller. ExportControllerTest prepares export.html at 800 x 600 before every test and
 * waits until the PSD button is enabled. The other fixtures open a tall page, a page without
 * layers, the welcome page, or a page from a helper server whose image answers late. The checks
 * look at written files and clipboard data, at alerts, at the progress window, and at the export
 * state the controller keeps or clears.
 */
#include "app/AddressField.h"
#include "app/ExportController.h"
#include "app/ExportDialog.h"
#include "app/ExportFormat.h"
#include "app/FileButton.h"
#include "app/MainWindow.h"
#include "app/PageView.h"
#include "app/Popover.h"
#include "app/ProgressWindow.h"
#include "app/SizeController.h"
#include "app/SupportAddress.h"
#include "app/WindowCompositing.h"
#include "engine/WebView.h"
#include "ProcessRun.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// Exports from the window, as a user makes them: through the save dialog,
// a drag-out button's exporter and the clipboard, each checked against the
// page shown and, for PSD files, read back with psd-tools. Every export ends
// with the page loaded afresh.
namespace {

// Two minutes, in milliseconds, for one export to signal that it has ended.
constexpr int kExportTimeout = 120000;

// Runs one of the reader scripts under python3 with a two-minute limit. Its output and exit code
// come back in the ProcessRun.
ProcessRun python(const QString& script, const QStringList& arguments)
{
    return runProcess(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(TESSARY_READERS_DIR "/") + script} + arguments,
                      std::chrono::minutes(2));
}

// The share of pixels whose red, green and blue all lie within 2 levels,
// both pictures laid on white.
double shareAlike(const QImage& a, const QImage& b)
{
    // A size mismatch or a null image counts as no match at all.
    if (a.size() != b.size() || a.isNull()) return 0;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    // Lays a channel over white with rounding. For alpha 128 and channel 0: (0 + 255 * 127 + 127)
    // / 255 = 127.
    auto onWhite = [](QRgb p, int channel) {
        const int alpha = qAlpha(p);
        return (channel * alpha + 255 * (255 - alpha) + 127) / 255;
    };
    qint64 alike = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
            if (std::abs(onWhite(p, qRed(p)) - onWhite(q, qRed(q))) <= 2 && std::abs(onWhite(p, qGreen(p)) - onWhite(q, qGreen(q))) <= 2
                && std::abs(onWhite(p, qBlue(p)) - onWhite(q, qBlue(q))) <= 2)
                ++alike;
        }
    // Divides by the pixel count; the two sizes are known to be equal by this point.
    return double(alike) / double(x.width() * x.height());
}

// Every layer of psd-tools' listing, depth first.
void forEachLayer(const QJsonArray& layers, const std::function<void(const QJsonObject&)>& visit)
{
    // Children come from each layer's "children" array. A layer without one yields an empty array,
    // which ends the recursion.
    for (const QJsonValue& value : layers) {
        visit(value.toObject());
        forEachLayer(value.toObject().value(QStringLiteral("children")).toArray(), visit);
    }
}

// The whole screen, with the dialogs and popovers that are windows of their own.
void saveScreen(const QString& name)
{
    QGuiApplication::primaryScreen()->grabWindow(0).save(testOutput(name));
}

class ExportControllerTest : public WindowTest {
protected:
    // The page WindowTest opens before each test of this fixture.
    const char* page() const override { return "export.html"; }

    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        ui.sizeController()->setSize({800, 600}, false);
        ASSERT_TRUE(waitForTitle(QStringLiteral("Export Fixture")));
        ASSERT_TRUE(waitForPixel(QPoint(790, 590), QColor(0, 160, 80))) << "the page is not laid out at 800 x 600";
        // The corner is there too while the view still shows the page laid
        // out at the size before, scaled down; the header's height is not.
        ASSERT_TRUE(waitForPixel(QPoint(400, 75), QColor(0x1e, 0x64, 0xc8))) << "the page is not laid out at 800 x 600";
        // Exports are only started once the PSD button is enabled, which can take up to 30
        // seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ui.psdButton()->isEnabled(); }, 30000));
    }

    // Marks the page, so that a page loaded afresh can be told apart.
    void markPage()
    {
        // The mark lives on the page's window object, so loading the page again removes it.
        ASSERT_TRUE(controller->webView()->runScript(QStringLiteral("window.__exportMark = 1")));
    }

    // After an export: no export state is left, and the page is loaded again
    // in a new page (without the mark) at the same address.
    void expectPageLoadedAfresh()
    {
        // Once an export is over, the controller holds no progress window, no job and no target.
        EXPECT_EQ(controller->exports()->progress(), nullptr);
        EXPECT_EQ(controller->exports()->job(), nullptr);
        EXPECT_TRUE(controller->exports()->targetUrl().isEmpty());
        ASSERT_TRUE(waitForTitle(QStringLiteral("Export Fixture")));
        auto mark = controller->webView()->runScript(QStringLiteral("typeof window.__exportMark"));
        ASSERT_TRUE(mark);
        EXPECT_EQ(mark->toString(), QStringLiteral("undefined")) << "the page was not loaded again";
        EXPECT_EQ(ui.addressField()->text(), QUrl::fromLocalFile(fixture("export.html")).toString());
        EXPECT_FALSE(ui.pageView()->captureInProgress());
        EXPECT_TRUE(waitForPixel(QPoint(790, 590), QColor(0, 160, 80))) << "the view does not show the page again";
    }

    // The alert over the main window, if one is open.
    QMessageBox* alert() const
    {
        // Returns the first visible message box among the window's children, so boxes already
        // closed are skipped.
        for (QMessageBox* box : ui.window()->findChildren<QMessageBox*>())
            if (box->isVisible()) return box;
        return nullptr;
    }

    QTemporaryDir folder;
};

TEST_F(ExportControllerTest, SaveDialogWritesALayeredPsdLikeThePage)
{
    // The default file names are the page title plus the format's extension.
    EXPECT_EQ(ui.psdButton()->filename(), QStringLiteral("Export Fixture.psd"));
    EXPECT_EQ(ui.pngButton()->filename(), QStringLiteral("Export Fixture.png"));
    EXPECT_TRUE(controller->exports()->screenshotAction()->isEnabled());
    // The settled page is the reference every export here is compared with. It is also saved to
    // disk, because the compare script reads it from there.
    const QImage reference = settledPage();
    ASSERT_FALSE(reference.isNull());
    const QString referencePath = testOutput(QStringLiteral("export-reference.png"));
    ASSERT_TRUE(reference.save(referencePath));
    markPage();

    controller->exports()->exportAction()->trigger();
    ExportDialog* dialog = controller->exports()->exportDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->typedName(), QStringLiteral("Export Fixture.psd"));
    // Switching the format changes the typed name's extension, in both directions.
    dialog->selectFormat(ExportFormat::Png);
    EXPECT_EQ(dialog->typedName(), QStringLiteral("Export Fixture.png"));
    dialog->selectFormat(ExportFormat::Psd);
    dialog->setDirectory(folder.path());
    dialog->setTypedName(QStringLiteral("Layered"));
    // With text layers and the smaller file switched on, the PSD should hold type layers and
    // compressed channels.
    dialog->textLayersCheckBox()->setChecked(true);
    dialog->smallerFileCheckBox()->setChecked(true);
    QTest::qWait(100);
    saveScreen(QStringLiteral("export-dialog.png"));
    // The spy is created before accept, so an end signal that comes early is still counted.
    QSignalSpy ended(controller->exports(), &ExportController::exportEnded);
    dialog->accept();

    // The progress dialog is up while the page is captured.
    ASSERT_NE(controller->exports()->progress(), nullptr);
    EXPECT_EQ(controller->exports()->targetUrl(), QUrl::fromLocalFile(folder.filePath(QStringLiteral("Layered.psd"))));
    EXPECT_TRUE(controller->exports()->progress()->window()->isVisible());
    EXPECT_EQ(controller->exports()->progress()->window()->parentWidget(), ui.window());
    bool capturing = false;
    // Polls until the export ends. The screen is saved once, the first time the progress message
    // tells of layers being captured.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        ProgressWindow* progress = controller->exports()->progress();
        if (progress && !capturing && progress->message().startsWith(QStringLiteral("Capturing layer"))) {
            capturing = true;
            saveScreen(QStringLiteral("export-progress.png"));
        }
        return ended.count() > 0;
    }, kExportTimeout)) << "the export did not end";
    EXPECT_TRUE(capturing) << "the progress dialog never showed the layers being captured";
    // gtest builds the streamed message only when the check fails, that is, only when an alert is
    // open.
    EXPECT_EQ(alert(), nullptr) << alert()->text().toStdString();

    const QString psd = folder.filePath(QStringLiteral("Layered.psd"));
    ASSERT_TRUE(QFile::exists(psd));
    QFile::copy(psd, testOutput(QStringLiteral("export-layered.psd")));
    // The read script prints JSON holding the document's size, its compression code and a tree of
    // layers with their kind and text.
    const ProcessRun read = python(QStringLiteral("psd_tools_read.py"), {psd});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    const QJsonObject document = QJsonDocument::fromJson(read.out).object();
    EXPECT_EQ(document.value(QStringLiteral("width")).toInt(), 800);
    EXPECT_EQ(document.value(QStringLiteral("height")).toInt(), 600);
    EXPECT_EQ(document.value(QStringLiteral("compression")).toInt(), 1) << "the smaller file has compressed channels";
    EXPECT_TRUE(controller->exports()->compress()) << "the choice is kept for the next export";
    int layers = 0;
    QStringList texts;
    forEachLayer(document.value(QStringLiteral("layers")).toArray(), [&](const QJsonObject& layer) {
        ++layers;
        if (layer.value(QStringLiteral("kind")).toString() == QStringLiteral("type"))
            texts << layer.value(QStringLiteral("textLayer")).toObject().value(QStringLiteral("text")).toString().trimmed();
    });
    // Layers at every depth are counted, groups included.
    EXPECT_GE(layers, 5) << read.out.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Hello export"))) << "text layers: " << texts.join(" | ").toStdString();

    // The compare script writes a diff image and prints JSON. Its within2 field is the share of
    // pixels within 2 levels of the reference.
    const ProcessRun compare = python(QStringLiteral("psd_compare.py"), {psd, referencePath, testOutput(QStringLiteral("export-layered-diff.png"))});
    ASSERT_EQ(compare.exitCode, 0) << compare.err.toStdString();
    const double alike = QJsonDocument::fromJson(compare.out).object().value(QStringLiteral("within2")).toDouble();
    EXPECT_GE(alike, 0.995) << compare.out.toStdString();

    expectPageLoadedAfresh();
}

TEST_F(ExportControllerTest, PngButtonAndClipboardGiveThePageAsShown)
{
    const QImage reference = settledPage();
    ASSERT_FALSE(reference.isNull());
    markPage();
    // The exporter returns once the file is there: a drop is completed with it.
    const QString png = folder.filePath(QStringLiteral("Export Fixture.png"));
    // exportToFile returns only once the file exists, so it can be read straight away.
    ui.pngButton()->exporter()->exportToFile(QUrl::fromLocalFile(png));
    const QImage written(png);
    ASSERT_FALSE(written.isNull()) << "no PNG at " << png.toStdString();
    EXPECT_EQ(written.size(), QSize(800, 600));
    EXPECT_GE(shareAlike(written, reference), 0.995);
    EXPECT_EQ(alert(), nullptr);
    expectPageLoadedAfresh();

    markPage();
    // The screenshot goes to the clipboard as PNG bytes under image/png.
    controller->exports()->copyScreenshotToClipboard();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasFormat(QStringLiteral("image/png")));
    const QImage copied = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
    EXPECT_EQ(copied.size(), QSize(800, 600));
    EXPECT_GE(shareAlike(copied, reference), 0.995);
    expectPageLoadedAfresh();

    // At scale 2 the same page has twice the pixels each way.
    ui.sizeController()->setScale(2);
    const QString png2 = folder.filePath(QStringLiteral("Export Fixture@2x.png"));
    ui.pngButton()->exporter()->exportToFile(QUrl::fromLocalFile(png2));
    const QImage doubled(png2);
    EXPECT_EQ(doubled.size(), QSize(1600, 1200));
    EXPECT_GE(shareAlike(doubled.scaled(800, 600, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), reference), 0.9);
    ui.sizeController()->setScale(1);
}

TEST_F(ExportControllerTest, UnwritableFilesGiveAnAlertAndNoFile)
{
    // Each format in turn is written into a folder that does not exist, so the file cannot be
    // created.
    for (const char* name : {"page.png", "page.psd"}) {
        SCOPED_TRACE(name);
        const QString path = folder.filePath(QStringLiteral("missing folder/%1").arg(QLatin1String(name)));
        controller->exports()->exportToFile(QUrl::fromLocalFile(path));
        ASSERT_TRUE(QTest::qWaitFor([&] { return alert() != nullptr; }, 10000)) << "no alert";
        // The alert quotes the full path that failed.
        EXPECT_EQ(alert()->text(), QStringLiteral("\"%1\" could not be created.").arg(path));
        alert()->close();
        EXPECT_FALSE(QFile::exists(path));
        // A failed export still clears the export state and loads the page again.
        expectPageLoadedAfresh();
    }
}

class TallPageTest : public WindowTest {
protected:
    const char* page() const override { return "tall.html"; }
};

TEST_F(TallPageTest, FullHeightExportCoversThePageBelowTheView)
{
    // At this height the PNG export covers the page's whole 1800 pixels, not just the part in
    // view.
    ui.sizeController()->setSize({800, ViewportSize::kContentHeight}, false);
    ASSERT_TRUE(waitForTitle(QStringLiteral("Tall Page")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui.pngButton()->isEnabled(); }, 30000));
    QTemporaryDir folder;
    const QString png = folder.filePath(QStringLiteral("tall.png"));
    ui.pngButton()->exporter()->exportToFile(QUrl::fromLocalFile(png));
    const QImage written(png);
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.size(), QSize(800, 1800));
    EXPECT_TRUE(near(written.pixel(400, 50), QColor(0x1e, 0x64, 0xc8)));
    // The red near the bottom can only come from content below the visible part.
    EXPECT_TRUE(near(written.pixel(400, 1750), QColor(0xc8, 0x1e, 0x3c))) << "the part below the view is missing";
}

class EmptyPageTest : public WindowTest {
protected:
    const char* page() const override { return "empty.html"; }
};

TEST_F(EmptyPageTest, PageWithoutLayersGivesTheReportAlertAndNoFile)
{
    ASSERT_TRUE(waitForTitle(QStringLiteral("Nothing Here")));
    QTemporaryDir folder;
    const QString psd = folder.filePath(QStringLiteral("empty.psd"));
    controller->exports()->exportToFile(QUrl::fromLocalFile(psd));
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QMessageBox* candidate : ui.window()->findChildren<QMessageBox*>())
            if (candidate->isVisible()) box = candidate;
        return box != nullptr;
    }, 10000)) << "no alert";
    // The alert explains that no layers were found and asks for the page's address to be reported.
    EXPECT_EQ(box->text(), QStringLiteral("No layers were found on this page."));
    EXPECT_EQ(box->informativeText(), QStringLiteral("This could be a bug in Tessary - please report the URL to %1 so that the issue can be analyzed and fixed.")
                                          .arg(supportAddress()));
    QStringList buttons;
    // Ampersands mark shortcut keys in button text, so they are removed before comparing.
    for (QAbstractButton* button : box->buttons()) buttons << button->text().remove(QLatin1Char('&'));
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Report URL")}));
    box->close();
    EXPECT_FALSE(QFile::exists(psd));
    EXPECT_EQ(controller->exports()->progress(), nullptr);
}

class WelcomeTest : public WindowTest {
protected:
    const char* page() const override { return nullptr; }
};

TEST_F(WelcomeTest, WelcomePageOffersNoExport)
{
    // page() returns null, so the welcome page loads, and the test waits for the first pageLoaded
    // signal.
    QSignalSpy loaded(controller.get(), &MainController::pageLoaded);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() > 0; }, 30000));
    EXPECT_TRUE(controller->isWelcomeURL());
    EXPECT_TRUE(ui.addressField()->text().isEmpty());
    // On the welcome page every export path is disabled, and focus rests in the address field.
    EXPECT_FALSE(ui.psdButton()->isEnabled());
    EXPECT_FALSE(ui.pngButton()->isEnabled());
    EXPECT_FALSE(controller->exports()->screenshotAction()->isEnabled());
    EXPECT_FALSE(controller->exports()->exportAction()->isEnabled());
    EXPECT_EQ(ui.window()->focusWidget(), ui.addressField());
}

class SlowPageTest : public WindowTest {
protected:
    const char* page() const override { return "input.html"; }

    void TearDown() override
    {
        // The helper server is killed and waited for before WindowTest tears the window down.
        server.kill();
        server.waitForFinished();
        WindowTest::TearDown();
    }

    // Starts the slow server (its image answers after `delay` seconds) and
    // opens its page at 800 x 600; returns the page's address once the page
    // has its title.
    QString openSlowPage(const char* delay)
    {
        // The script prints its port on its first line. The delay argument is how many seconds its
        // image takes to answer.
        server.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TESSARY_TEST_SUPPORT "/slow_server.py"), QLatin1String(delay)});
        if (!server.waitForReadyRead(20000)) return QString();
        const QString address = QStringLiteral("http://127.0.0.1:%1/").arg(QString::fromUtf8(server.readLine()).trimmed());
        ui.sizeController()->setSize({800, 600}, false);
        ui.addressField()->setText(address);
        controller->urlEntered();
        // An empty string tells the caller the page never got its title.
        return waitForTitle(QStringLiteral("Slow Page")) ? address : QString();
    }

    QProcess server;
};

TEST_F(SlowPageTest, ExportOfALoadingPageWaitsForTheLoad)
{
    const QString address = openSlowPage("3");
    ASSERT_FALSE(address.isEmpty()) << "the slow page did not open";
    // The test only means something while the page is still loading when the export starts.
    ASSERT_TRUE(controller->webView()->isLoading()) << "the page finished loading too early for the test";

    QTemporaryDir folder;
    const QString png = folder.filePath(QStringLiteral("slow.png"));
    QSignalSpy ended(controller->exports(), &ExportController::exportEnded);
    controller->exports()->startExport(QUrl::fromLocalFile(png));
    ASSERT_NE(controller->exports()->progress(), nullptr);
    // The export first waits, and says so in the progress window. Half a second later, no file
    // should exist yet.
    EXPECT_EQ(controller->exports()->progress()->message(), QStringLiteral("Waiting for page to load..."));
    QTest::qWait(500);
    EXPECT_FALSE(QFile::exists(png)) << "captured before the page had loaded";
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() > 0; }, kExportTimeout));
    const QImage written(png);
    ASSERT_FALSE(written.isNull());
    // The purple pixel comes from the late image, which shows the capture followed the load.
    EXPECT_TRUE(near(written.pixel(100, 50), QColor(0x7b, 0x1f, 0xa2)));
    // After the export the page is loaded again at the same address, and the file name still
    // follows its title.
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller->webView()->mainFrameURL().toString() == address; }, 30000));
    EXPECT_EQ(ui.psdButton()->filename(), QStringLiteral("Slow Page.psd"));
}

TEST_F(SlowPageTest, PageThatNeverFinishesIsCapturedAfterTheWait)
{
    ASSERT_FALSE(openSlowPage("100").isEmpty()) << "the slow page did not open";
    // Waits at most two seconds for the load, then captures anyway.
    controller->exports()->setLoadWaitSeconds(2);

    QTemporaryDir folder;
    const QString png = folder.filePath(QStringLiteral("stalled.png"));
    controller->exports()->exportToFile(QUrl::fromLocalFile(png));
    const QImage written(png);
    ASSERT_FALSE(written.isNull()) << "nothing was captured";
    EXPECT_TRUE(near(written.pixel(100, 50), QColor(0x7b, 0x1f, 0xa2)));
}

TEST_F(SlowPageTest, RefusedAddressShowsTheBrowsersErrorUnderTheAddressField)
{
    ASSERT_TRUE(waitForTitle(QStringLiteral("Input")));
    // A port that was free a moment ago refuses the connection.
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("127.0.0.1:%1/").arg(listener.serverPort());
    listener.close();
    ui.addressField()->setText(address);
    controller->urlEntered();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->loadErrorPopover() != nullptr; }, 30000)) << "no popover";
    auto* label = qobject_cast<QLabel*>(controller->loadErrorPopover()->view());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("The server refused the connection.\nnet::ERR_CONNECTION_REFUSED"));
    EXPECT_EQ(ui.addressField()->text(), QStringLiteral("http://") + address);
    // Without a compositor (as on Xvfb) the popover is cut to its outline,
    // so nothing black shows around its rounded corners and arrow.
    Popover* popover = controller->loadErrorPopover();
    // The mask is only checked without a compositor, the case the mask handles; its corner is
    // outside the mask and its centre inside.
    if (!screenIsComposited()) {
        EXPECT_FALSE(popover->mask().contains(QPoint(0, 0)));
        EXPECT_TRUE(popover->mask().contains(popover->rect().center()));
    }
    QTest::qWait(300);
    saveScreen(QStringLiteral("window-popover.png"));
}

} // namespace
