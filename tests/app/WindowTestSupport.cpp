#include "WindowTestSupport.h"

#include "app/ExportController.h"
#include "app/MainWindow.h"
#include "app/PageView.h"
#include "engine/Browser.h"
#include "engine/WebView.h"

#include <QApplication>
#include <QTest>

#include <chrono>

namespace {

// The exports' pause before a capture (ExportController::kPauseBeforeCapture
// in the program).
constexpr std::chrono::milliseconds kTestPauseBeforeCapture{10};

} // namespace

QString fixture(const char* name)
{
    return QStringLiteral(TESSARY_FIXTURES "/%1").arg(QLatin1String(name));
}

bool near(QRgb a, QColor b)
{
    return std::abs(qRed(a) - b.red()) <= 8 && std::abs(qGreen(a) - b.green()) <= 8 && std::abs(qBlue(a) - b.blue()) <= 8;
}

QString testOutput(const QString& name)
{
    return QStringLiteral(TESSARY_TEST_OUTPUT "/%1").arg(name);
}

void WindowTest::SetUp()
{
    controller = std::make_unique<MainController>(ui, sharedBrowser());
    // The tests look at the page and the files an export writes, not at the
    // window while a capture holds the main thread: a pause of one short
    // turn of the event loop does for them.
    controller->exports()->setPauseBeforeCapture(kTestPauseBeforeCapture);
    controller->createWebView();
    ASSERT_NE(controller->webView(), nullptr);
    if (page()) controller->openFiles({fixture(page())});
    ui.window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ui.window()));
    controller->finishStartup();
}

void WindowTest::TearDown()
{
    controller.reset();
}

bool WindowTest::waitForTitle(const QString& expected)
{
    return QTest::qWaitFor([&] {
        auto title = controller->webView()->mainFrameTitle();
        return title && *title == expected;
    }, 30000);
}

QImage WindowTest::shownPage()
{
    const QImage window = ui.window()->grab().toImage();
    const QRect view(ui.pageView()->mapTo(ui.window(), QPoint(0, 0)), ui.pageView()->size());
    return window.copy(view);
}

QImage WindowTest::settledPage()
{
    PageView* view = ui.pageView();
    const auto frameFits = [view] {
        const QImage frame = view->currentFrame();
        return !frame.isNull() && frame.size() == (QSizeF(view->size()) * view->devicePixelRatioF()).toSize();
    };
    if (!QTest::qWaitFor(frameFits, 30000)) {
        ADD_FAILURE() << "the view shows a frame of " << view->currentFrame().width() << "x" << view->currentFrame().height()
                      << " in a view of " << view->width() << "x" << view->height();
        return {};
    }
    // One more frame, so that what is painted is the frame that fits.
    QTest::qWait(100);
    return shownPage();
}

bool WindowTest::waitForPixel(QPoint p, QColor colour)
{
    if (QTest::qWaitFor([&] { return near(shownPage().pixel(p), colour); }, 30000)) return true;
    const QString saved = testOutput(QStringLiteral("%1.png").arg(QLatin1String(testing::UnitTest::GetInstance()->current_test_info()->name())));
    shownPage().save(saved);
    ADD_FAILURE() << "pixel " << p.x() << "," << p.y() << " is #" << std::hex << shownPage().pixel(p) << "; the view is in " << saved.toStdString();
    return false;
}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
