/*
 * Checks two MainWindow behaviours under a live event loop. moveFocusTo announces every move
 * through focusChanging, naming the old and new widget, while the old one still holds focus.
 * Closing the window ends the application's event loop.
 */
#include "app/MainWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace {

TEST(MainWindow, AnnouncesRequestedFocusMovesBeforeTheyHappen)
{
    MainWindow window;
    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    auto* first = new QLineEdit(central);
    auto* second = new QLineEdit(central);
    layout->addWidget(first);
    layout->addWidget(second);
    window.setCentralWidget(central);
    window.show();
    // Focus only moves inside an active window, so the test waits for activation first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // This move happens before the slot is connected, so it is not among the notices.
    window.moveFocusTo(first);

    std::vector<std::pair<QWidget*, QWidget*>> notices;
    QWidget* focusWhenAnnounced = nullptr;
    QObject::connect(&window, &MainWindow::focusChanging, [&](QWidget* oldFocus, QWidget* newFocus) {
        notices.emplace_back(oldFocus, newFocus);
        focusWhenAnnounced = QApplication::focusWidget();
    });
    window.moveFocusTo(second);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], std::make_pair(static_cast<QWidget*>(first), static_cast<QWidget*>(second)));
    EXPECT_EQ(focusWhenAnnounced, first) << "announced before the focus moves";
    EXPECT_EQ(QApplication::focusWidget(), second);

    // Moving to null clears focus and still sends a notice naming the widget that had it.
    window.moveFocusTo(nullptr);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1], std::make_pair(static_cast<QWidget*>(second), static_cast<QWidget*>(nullptr)));
    EXPECT_EQ(window.focusedWidget(), nullptr);
}

// Last in this binary: closing the window ends the application's event loop.
TEST(MainWindowClose, EndsTheApplication)
{
    MainWindow window;
    window.show();
    // The close is queued with a zero timer so it runs once exec below is looping.
    QTimer::singleShot(0, &window, [&] { window.close(); });
    // Only fires when the close did not end the loop.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    // If the close did not end the loop, after 20 seconds the guard exits with 1, failing the
    // check instead of hanging.
    guard.start(20000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

} // namespace
