/*
 * Drives the main window with a real browser through WindowTest, whose SetUp opens a fixture page
 * and shows the window before each test. Each test acts on the widgets, by clicks, key and
 * input-method events, or text put in the address field followed by urlEntered. It then waits,
 * usually for up to 30 seconds, for the page's title, URL, a pixel or the window title to change,
 * because the page answers asynchronously. MissingResourceTest and OpenerTest choose other
 * fixtures by overriding page() and add helpers for the load-error popover and for the browser's
 * list of pages.
 */
#include "app/AddressField.h"
#include "app/MainWindow.h"
#include "app/PageView.h"
#include "app/Popover.h"
#include "app/SizeController.h"
#include "engine/Browser.h"
#include "engine/WebView.h"
#include "WindowTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QToolBar>

// The main window with the real browser: the page shows in the view at the
// chosen size, and clicks and typing reach it.
namespace {

// Colours the fixture pages are expected to paint; near() accepts a pixel within 8 levels on each
// channel, so slight smoothing does not fail a check.
const QColor kBlue(0, 128, 255), kRed(255, 0, 0), kGreen(0, 200, 0), kYellow(255, 255, 0);

TEST_F(WindowTest, ShowsThePageAtTheChosenSizeAndPassesInputToIt)
{
    // The size takes effect at once: the view's size is checked on the next line without any wait.
    ui.sizeController()->setSize({800, 600}, false);
    ASSERT_EQ(ui.pageView()->size(), QSize(800, 600));

    // The page's corner box sits in the view's corner: the page is laid out
    // at exactly the view's size.
    ASSERT_TRUE(waitForPixel(QPoint(795, 595), kYellow)) << "the page's bottom-right corner is not in the view's";
    // Grabbed only once the corner pixel has arrived, so the pixel checks that follow read one
    // settled picture.
    const QImage page = shownPage();
    EXPECT_TRUE(near(page.pixel(740, 540), kBlue));
    EXPECT_TRUE(near(page.pixel(100, 100), kRed));
    // The page's own innerWidth and innerHeight confirm the layout size from inside the page, not
    // just the widget's size; runScript's result is checked before use because the call can fail.
    auto size = controller->webView()->runScript(QStringLiteral("innerWidth + 'x' + innerHeight"));
    ASSERT_TRUE(size);
    EXPECT_EQ(size->toString(), QStringLiteral("800x600"));
    // The field shows the file URL of the fixture SetUp opened, not the bare path.
    EXPECT_EQ(ui.addressField()->text(), QUrl::fromLocalFile(fixture("input.html")).toString());

    // The page is expected to turn the spot at (100,100) green when clicked; waitForPixel saves a
    // picture of the view if it never does.
    QTest::mouseClick(ui.pageView(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_TRUE(waitForPixel(QPoint(100, 100), kGreen)) << "the click did not reach the page";

    // Clicks where the page takes typing, so the keys that follow go to it.
    QTest::mouseClick(ui.pageView(), Qt::LeftButton, {}, QPoint(60, 212));
    // Keys with text, then text committed by an input method.
    for (const QChar ch : QStringLiteral("Hé "))
        QTest::sendKeyEvent(QTest::Click, ui.pageView(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
    // Each character above goes as Qt::Key_unknown with only its text, so the page must take the
    // event's text, é included; the input-method commit then carries text with no key event at
    // all.
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("日本"));
    QApplication::sendEvent(ui.pageView(), &composed);
    // The page is expected to show everything typed after "typed:" in its title, the key text and
    // the committed text in order.
    const bool typed = waitForTitle(QStringLiteral("typed:Hé 日本"));
    // On failure the message shows the current title, or the error text when the title could not
    // be read.
    auto title = controller->webView()->mainFrameTitle();
    EXPECT_TRUE(typed) << "title: " << (title ? title->toStdString() : title.message().toStdString());
}

TEST_F(WindowTest, TypedAddressesGetASchemeAndBadOnesRestoreTheField)
{
    // The file URL the field falls back to when a typed address is rejected.
    const QString page = QUrl::fromLocalFile(fixture("input.html")).toString();
    // Waits for SetUp's load to finish, so the fallback below restores this URL and not an earlier
    // or empty one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->webView()->mainFrameURL().toString() == page; }, 30000));

    ui.addressField()->setText(QStringLiteral("a page with spaces"));
    controller->urlEntered();
    EXPECT_EQ(ui.addressField()->text(), page) << "an address that does not parse gives way to the page's";

    // Port 9 (discard) refuses the connection: the load fails at once.
    ui.addressField()->setText(QStringLiteral("127.0.0.1:9/typed"));
    controller->urlEntered();
    EXPECT_EQ(ui.addressField()->text(), QStringLiteral("http://127.0.0.1:9/typed"));
    // The failed load still leaves the tried address as the main frame's URL.
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller->webView()->mainFrameURL().toString() == QStringLiteral("http://127.0.0.1:9/typed"); }, 30000));
}

TEST_F(WindowTest, TypedPathsOfFilesAndFoldersOpenThem)
{
    // Waits for the first page, so the later title waits cannot be met by it.
    ASSERT_TRUE(waitForTitle(QStringLiteral("Input")));
    // A plain absolute path rather than a URL; urlEntered finds the file and the field shows its
    // file URL.
    const QString page = fixture("empty.html");
    ui.addressField()->setText(page);
    controller->urlEntered();
    EXPECT_EQ(ui.addressField()->text(), QUrl::fromLocalFile(page).toString());
    EXPECT_TRUE(waitForTitle(QStringLiteral("Nothing Here")));

    // A folder opens its index page, as a drop of the folder does.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile index(folder.filePath(QStringLiteral("index.html")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("<!DOCTYPE html><title>Folder Index</title><p>index</p>");
    index.close();
    // Only the folder's path is typed; the field ends up showing the index.html inside it.
    ui.addressField()->setText(folder.path());
    controller->urlEntered();
    EXPECT_EQ(ui.addressField()->text(), QUrl::fromLocalFile(index.fileName()).toString());
    EXPECT_TRUE(waitForTitle(QStringLiteral("Folder Index")));

    // A folder without a page opens nothing: the field shows the page again.
    QTemporaryDir empty;
    // Nothing is written into this folder, so there is no page to open.
    ui.addressField()->setText(empty.path());
    controller->urlEntered();
    // The field goes back to the page still shown, the folder index opened above.
    EXPECT_EQ(ui.addressField()->text(), QUrl::fromLocalFile(index.fileName()).toString());

    // A path of nothing that exists stays an address.
    ui.addressField()->setText(QStringLiteral("/no/such/page.html"));
    controller->urlEntered();
    // A path to nothing that exists gets http: in front, which gives three slashes.
    EXPECT_EQ(ui.addressField()->text(), QStringLiteral("http:///no/such/page.html"));
}

TEST_F(WindowTest, WindowTitleShowsThePagesTitleWithTheProgramsName)
{
    // The window title is the page's title, an em dash and the program's name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui.window()->windowTitle() == QStringLiteral("Input — Tessary"); }, 30000))
        << ui.window()->windowTitle().toStdString();
    controller->openFiles({fixture("empty.html")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui.window()->windowTitle() == QStringLiteral("Nothing Here — Tessary"); }, 30000))
        << ui.window()->windowTitle().toStdString();
    // The welcome page is the program's own.
    controller->webView()->load(MainController::welcomeURL());
    // For the welcome page only the program's name shows, with nothing before it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui.window()->windowTitle() == QStringLiteral("Tessary"); }, 30000))
        << ui.window()->windowTitle().toStdString();
}

// Opens a fixture that refers to a file that is not there, so the controller shows its load-error
// popover.
class MissingResourceTest : public WindowTest {
protected:
    const char* page() const override { return "missing-resource.html"; }

    // The popover's text, or an empty string when no popover is open or its view is not a QLabel.
    QString shownMessage() const
    {
        Popover* popover = controller->loadErrorPopover();
        auto* label = popover ? qobject_cast<QLabel*>(popover->view()) : nullptr;
        return label ? label->text() : QString();
    }
};

TEST_F(MissingResourceTest, LocalPageMissingAFileShowsAPopoverUnderTheAddressField)
{
    const QString expected = QStringLiteral("Missing resources: When opening local files,\nplease include all files and folders required by the page.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->loadErrorPopover() != nullptr; }, 30000)) << "no popover";
    EXPECT_EQ(shownMessage(), expected);
    Popover* popover = controller->loadErrorPopover();
    // The popover is a child of the window, not of the address field.
    EXPECT_EQ(popover->parentWidget(), ui.window());
    EXPECT_EQ(popover->side(), Popover::Side::BelowRightwards);
    EXPECT_EQ(popover->viewMargin(), 10.0);
    EXPECT_TRUE(popover->isVisible());
    // The arrow's tip touches the address field, 15 from its start.
    const AddressField* url = ui.addressField();
    // The tip is 15 pixels in from the field's left and three quarters of its height down, in
    // global coordinates; for a field 24 high that is y = 18 inside it.
    const QPointF tip = url->mapToGlobal(QPointF(15, 0.75 * url->height()));
    EXPECT_EQ(popover->screenPoint(), tip);
    // The popover's top edge lies at the tip's rounded y, so the arrow's point is its topmost row.
    EXPECT_EQ(popover->geometry().top(), qRound(tip.y()));

    // The first message stays until the popover is cleared.
    controller->showLoadError(QStringLiteral("second"));
    EXPECT_EQ(controller->loadErrorPopover(), popover);
    EXPECT_EQ(shownMessage(), expected);
    controller->closeLoadErrorPopover();
    EXPECT_EQ(controller->loadErrorPopover(), nullptr);
    // Closing when nothing is open does nothing and must not fail.
    controller->closeLoadErrorPopover();
    // Once the first popover is closed, a new error opens one showing the new text.
    controller->showLoadError(QStringLiteral("second"));
    EXPECT_EQ(shownMessage(), QStringLiteral("second"));

    // A new load clears it.
    controller->openFiles({fixture("input.html")});
    // The popover goes once the new load starts, which happens asynchronously, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller->loadErrorPopover() == nullptr; }, 30000));
}

TEST_F(MissingResourceTest, PopoverFollowsTheAddressFieldAndGoesWithIt)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->loadErrorPopover() != nullptr; }, 30000)) << "no popover";
    Popover* popover = controller->loadErrorPopover();
    const AddressField* url = ui.addressField();

    // The size fields in place of the drop-down leave the field where it was.
    const QPointF tip = popover->screenPoint();
    // Swaps the size drop-down for the size fields and back; the address field must keep its place
    // meanwhile.
    ui.sizeController()->setSizeChoiceVisible(false);
    EXPECT_EQ(popover->screenPoint(), tip);
    ui.sizeController()->setSizeChoiceVisible(true);

    // Something new in the toolbar before the field moves it: the arrow follows.
    auto* wide = new QLabel(QStringLiteral("a wide label before the address field"), ui.toolbar());
    // Inserted before the toolbar's first action, so everything after it, the address field
    // included, moves right.
    QAction* item = ui.toolbar()->insertWidget(ui.toolbar()->actions().value(0), wide);
    // Runs the layout now, so the field's new place is known for the check on the next line.
    ui.toolbar()->layout()->activate();
    ASSERT_NE(url->mapToGlobal(QPointF(15, 0.75 * url->height())), tip) << "the field did not move";
    // The popover moves after the field asynchronously, so it is polled for up to 5 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return popover->screenPoint() == url->mapToGlobal(QPointF(15, 0.75 * url->height())); }, 5000));
    EXPECT_EQ(controller->loadErrorPopover(), popover);
    // Takes the label out again; deleteLater frees the widget once the event loop next runs.
    ui.toolbar()->removeAction(item);
    wide->deleteLater();

    // Hiding the field closes the popover.
    ui.addressField()->hide();
    // Checked with no wait: hiding the field closes the popover at once.
    EXPECT_EQ(controller->loadErrorPopover(), nullptr);
    ui.addressField()->show();
    // Showing the field again does not bring the popover back.
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller->loadErrorPopover() == nullptr; }, 30000));
}

class OpenerTest : public WindowTest {
protected:
    const char* page() const override { return "opener.html"; }

    // Pages of the browser other than ours.
    int otherPages()
    {
        // Asks the shared browser's DevTools connection for all its targets, with a 10-second
        // limit; a failed call gives -1, which never equals a real count.
        auto targets = sharedBrowser().connection().call("Target.getTargets", Json::object(), "", std::chrono::seconds(10));
        if (!targets) return -1;
        int count = 0;
        for (const Json& info : (*targets)["targetInfos"])
            if (info.value("type", std::string()) == "page" && info.value("attached", false) == false) ++count;
        return count;
    }
};

TEST_F(OpenerTest, NewWindowsOpenInTheView)
{
    // The page must be painted before the click, or the click at (100,50) could land on nothing.
    ASSERT_TRUE(waitForPixel(QPoint(100, 50), QColor(255, 0, 255)));
    const int pagesBefore = otherPages();
    QTest::mouseClick(ui.pageView(), Qt::LeftButton, {}, QPoint(100, 50));
    ASSERT_TRUE(waitForTitle(QStringLiteral("Input")));
    // The window the page asked for loads in this view, and its query tells which way it was
    // opened.
    EXPECT_EQ(controller->webView()->mainFrameURL().query(), QStringLiteral("from=link"));
    // The extra page the browser made for the new window must be closed again, bringing the count
    // back to where it was.
    EXPECT_TRUE(QTest::qWaitFor([&] { return otherPages() == pagesBefore; }, 30000)) << "the new window was not closed";

    // Loads the opener again and waits for it, so the second click lands on a fresh page.
    controller->webView()->loadAndWait(QUrl::fromLocalFile(fixture("opener.html")), std::chrono::seconds(30));
    ASSERT_TRUE(waitForPixel(QPoint(100, 200), QColor(0, 255, 255)));
    QTest::mouseClick(ui.pageView(), Qt::LeftButton, {}, QPoint(100, 200));
    ASSERT_TRUE(waitForTitle(QStringLiteral("Input")));
    EXPECT_EQ(controller->webView()->mainFrameURL().query(), QStringLiteral("from=script"));
}

TEST_F(OpenerTest, PageDialogsAreAskedInTheWindow)
{
    ASSERT_TRUE(waitForPixel(QPoint(100, 350), QColor(128, 0, 128)));
    // The dialog runs its own event loop: a timer answers it from inside.
    QString asked;
    QTimer answer;
    // Every 50 ms, looks for a modal QMessageBox and, when there is one, records its text and
    // presses Cancel.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked = box->text();
            box->button(QMessageBox::Cancel)->click();
        }
    });
    answer.start(50);
    QTest::mouseClick(ui.pageView(), Qt::LeftButton, {}, QPoint(100, 350));
    // The page waits for the answer: ask it nothing before.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !asked.isEmpty(); }, 30000));
    // Pressing Cancel is expected to show in the page's title as answer:no.
    EXPECT_TRUE(waitForTitle(QStringLiteral("answer:no")));
    EXPECT_EQ(asked, QStringLiteral("Go on?"));
}

} // namespace
