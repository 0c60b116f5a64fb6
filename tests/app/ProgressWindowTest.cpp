/*
 * Checks ProgressWindow, a dialog that counts work in thousandths of a unit and takes reports from
 * any thread. Some cases open it over a shown QMainWindow and check its parent, modality and
 * window flags, and that Escape or a close request cannot end it. Others build a bare
 * ProgressWindow and drive startWork, worked and setMessage from the main thread or from worker
 * threads. They then pump events with processEventsUntil or QTest::qWait until the queued updates
 * reach the bar and label. Closing must be repeatable and must leave later reports harmless.
 */
#include "app/ProgressWindow.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QTest>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

// Runs the main thread's events until `done` holds or a generous limit passes.
template <typename Condition>
bool processEventsUntil(Condition done)
{
    // Polls in 5 ms steps at most 2000 times, so about ten seconds. qWait also processes events,
    // and that is what lets updates queued from other threads reach the widgets.
    for (int i = 0; i < 2000 && !done(); ++i) QTest::qWait(5);
    // Checks once more, so a condition that became true during the last wait still counts as
    // success.
    return done();
}

TEST(ProgressWindow, StartsIndeterminateShowingTheMessageOnTheWindow)
{
    QMainWindow main;
    main.show();
    auto progress = ProgressWindow::open(&main, QStringLiteral("Capturing page"));
    ASSERT_NE(progress->window(), nullptr);
    EXPECT_EQ(progress->window()->parentWidget(), &main);
    EXPECT_EQ(progress->window()->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(progress->window()->isVisible());
    EXPECT_EQ(progress->label()->text(), QStringLiteral("Capturing page"));
    EXPECT_EQ(progress->message(), QStringLiteral("Capturing page"));
    EXPECT_FALSE(progress->isDeterminate());
    // A QProgressBar maximum of 0 is Qt's busy-indicator mode, which matches isDeterminate() being
    // false before any startWork.
    EXPECT_EQ(progress->progressBar()->maximum(), 0);
}

TEST(ProgressWindow, IsAWindowModalDialogWithoutMinimiseMaximiseOrClose)
{
    QMainWindow main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    auto progress = ProgressWindow::open(&main, QStringLiteral("Capturing page"));
    QDialog* dialog = progress->window();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isWindow());
    EXPECT_EQ(dialog->windowType(), Qt::Dialog);
    EXPECT_EQ(dialog->parentWidget(), &main);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    const Qt::WindowFlags flags = dialog->windowFlags();
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << "the window manager's default buttons are replaced";
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);

    // Only the export ends it.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible()) << "Escape closed the dialog";
    // false here means the close event was refused, not that the dialog was already hidden.
    EXPECT_FALSE(dialog->close());
    EXPECT_TRUE(dialog->isVisible()) << "a close request closed the dialog";
    progress->close();
    // Only ProgressWindow::close ends the dialog, and window() then returns null.
    EXPECT_EQ(progress->window(), nullptr);
}

TEST(ProgressWindow, StartWorkAddsUpAndMakesTheBarDeterminate)
{
    ProgressWindow progress;
    progress.startWork(2.5);
    progress.startWork(1.0);
    EXPECT_TRUE(progress.isDeterminate());
    // Amounts add up: 2.5 + 1.0 = 3.5 units, which is 3500 thousandths, and the bar's maximum
    // takes the same count.
    EXPECT_EQ(progress.maximum(), 3500u);
    EXPECT_EQ(progress.progressBar()->maximum(), 3500);
}

TEST(ProgressWindow, StartWorkFromAnotherThreadReturnsOnceApplied)
{
    ProgressWindow progress;
    std::atomic<bool> returned{false};
    std::uint64_t seenByCaller = 0;
    std::thread worker([&] {
        // Called off the main thread; the case expects it to return only after the main thread,
        // pumping events below, has applied the new total.
        progress.startWork(7.0);
        // The main thread is blocked in the loop below until this returns, so
        // reading here is ordered after the update.
        seenByCaller = progress.maximum();
        returned = true;
    });
    ASSERT_TRUE(processEventsUntil([&] { return returned.load(); }));
    worker.join();
    // 7.0 units becomes 7000 thousandths, seen both by the caller right after its call returned
    // and by the bar.
    EXPECT_EQ(seenByCaller, 7000u);
    EXPECT_EQ(progress.progressBar()->maximum(), 7000);
}

TEST(ProgressWindow, AThousandReportsFromSeveralThreadsAddUpExactly)
{
    ProgressWindow progress;
    progress.startWork(1000.0);
    constexpr int kThreads = 4;
    constexpr int kReports = 250;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&] {
            // 4 threads × 250 reports × 1.0 unit = 1000 units = 1,000,000 thousandths, so any
            // report lost or counted twice under contention shows as a wrong total.
            for (int i = 0; i < kReports; ++i) progress.worked(1.0);
        });
    // The main thread applies updates while the reports still arrive.
    for (int i = 0; i < 20; ++i) QTest::qWait(1);
    for (std::thread& worker : workers) worker.join();
    ASSERT_TRUE(processEventsUntil([&] { return progress.value() == 1000000u; })) << progress.value();
    // The extra wait lets any late or duplicate queued update arrive, so an overshoot past the
    // exact total would show.
    QTest::qWait(20);
    EXPECT_EQ(progress.value(), 1000000u);
    EXPECT_EQ(progress.progressBar()->value(), 1000000);
}

TEST(ProgressWindow, ReportsFromTheMainThreadAreMergedIntoOneUpdate)
{
    ProgressWindow progress;
    progress.startWork(10.0);
    for (int i = 0; i < 10; ++i) progress.worked(0.5);
    // Reports from the main thread do not change value() at once; the ten half units are applied
    // together once events run, giving 10 × 0.5 = 5 units = 5000.
    EXPECT_EQ(progress.value(), 0u);
    QCoreApplication::processEvents();
    EXPECT_EQ(progress.value(), 5000u);
}

// One conversion case: the name doubles as the generated test name, amount is in units, and
// thousandths is the expected count.
struct AmountCase {
    const char* name;
    double amount;
    std::uint64_t thousandths;
};

class Amounts : public testing::TestWithParam<AmountCase> {};

TEST_P(Amounts, CountInWholeThousandths)
{
    EXPECT_EQ(ProgressWindow::thousandths(GetParam().amount), GetParam().thousandths);
}

// Converting truncates toward zero and clamps: 0.0004 is 0.4 thousandths and gives 0, 0.0019 is
// 1.9 and gives 1, negatives and NaN give 0, and 1e30 saturates at the uint64 maximum.
INSTANTIATE_TEST_SUITE_P(
    ProgressWindow, Amounts,
    testing::Values(AmountCase{"below_one_thousandth", 0.0004, 0}, AmountCase{"one", 1.0, 1000},
                    AmountCase{"fraction_dropped", 0.0019, 1}, AmountCase{"negative", -3.0, 0},
                    AmountCase{"not_a_number", std::nan(""), 0},
                    AmountCase{"huge", 1e30, std::numeric_limits<std::uint64_t>::max()}),
    [](const testing::TestParamInfo<AmountCase>& info) { return std::string(info.param.name); });

TEST(ProgressWindow, TotalsBeyondTheBarsRangeAreShownScaled)
{
    ProgressWindow progress;
    // 4,000,000 units is 4e9 thousandths, more than the bar's int range holds, so the bar gets a
    // scaled range; half done must still read as half within 1e-6.
    progress.startWork(4'000'000.0);
    progress.worked(2'000'000.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(progress.value(), 2'000'000'000u);
    EXPECT_GT(progress.progressBar()->maximum(), 0);
    EXPECT_NEAR(double(progress.progressBar()->value()) / progress.progressBar()->maximum(), 0.5, 1e-6);
}

TEST(ProgressWindow, MessageSetFromAnotherThreadReachesTheLabel)
{
    ProgressWindow progress;
    // message() holds the new text as soon as the worker has joined, while the label only changes
    // once the main thread processes events.
    std::thread worker([&] { progress.setMessage(QStringLiteral("Saving PSD")); });
    worker.join();
    EXPECT_EQ(progress.message(), QStringLiteral("Saving PSD"));
    ASSERT_TRUE(processEventsUntil([&] { return progress.label()->text() == QStringLiteral("Saving PSD"); }));
}

TEST(ProgressWindow, CloseTwiceEndsTheDialogOnce)
{
    QMainWindow main;
    main.show();
    auto progress = ProgressWindow::open(&main, QStringLiteral("Capturing page"));
    // The QPointer becomes null when the dialog is deleted, which shows that close() deletes it
    // rather than just hiding it.
    QPointer<QDialog> dialog = progress->window();
    progress->close();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(progress->window(), nullptr);
    EXPECT_EQ(progress->label(), nullptr);
    EXPECT_EQ(progress->progressBar(), nullptr);
    // A second close and then destroying the ProgressWindow are expected to do nothing more to the
    // already deleted dialog.
    progress->close();
    progress.reset();
}

TEST(ProgressWindow, ReportsAfterCloseAreHarmless)
{
    ProgressWindow progress;
    progress.close();
    // With no widgets left, reports are still counted: 1.0 unit gives value() 1000.
    progress.startWork(1.0);
    progress.worked(1.0);
    progress.setMessage(QStringLiteral("late"));
    QCoreApplication::processEvents();
    EXPECT_EQ(progress.value(), 1000u);
}

TEST(ProgressWindow, DialogOutlivedByItsWindowIsNotDeletedTwice)
{
    auto main = std::make_unique<QMainWindow>();
    auto progress = ProgressWindow::open(main.get(), QStringLiteral("Capturing page"));
    // Destroying the main window deletes its child dialog; ProgressWindow must then report no
    // window, and close() must not delete the dialog a second time.
    main.reset();
    EXPECT_EQ(progress->window(), nullptr);
    progress->close();
}

} // namespace
