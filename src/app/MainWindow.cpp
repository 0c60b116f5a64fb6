/*
 * A main window that reports focus changes within it through one signal, whether the program moves
 * the focus or the user does. Moves made with moveFocusTo are announced beforehand and flagged, so
 * the application-wide notification that follows is ignored; other changes are announced only when
 * they touch this window. Closing the window quits the application.
 */
#include "app/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    connect(qApp, &QApplication::focusChanged, this, &MainWindow::onApplicationFocusChanged);
}

MainWindow::~MainWindow()
{
    // The focus moves while the base class tears the window down.
    disconnect(qApp, &QApplication::focusChanged, this, &MainWindow::onApplicationFocusChanged);
}

void MainWindow::moveFocusTo(QWidget* widget)
{
    emit focusChanging(focusedWidget(), widget);
    changingFocus_ = true;
    if (widget)
        widget->setFocus(Qt::OtherFocusReason);
    else if (QWidget* focused = focusedWidget())
        focused->clearFocus();
    changingFocus_ = false;
}

QWidget* MainWindow::focusedWidget() const
{
    QWidget* focused = QApplication::focusWidget();
    return focused && focused->window() == this ? focused : nullptr;
}

void MainWindow::onApplicationFocusChanged(QWidget* oldWidget, QWidget* newWidget)
{
    if (changingFocus_) return;
    const auto inside = [this](QWidget* w) { return w && w->window() == this ? w : nullptr; };
    if (!inside(oldWidget) && !inside(newWidget)) return;
    emit focusChanging(inside(oldWidget), inside(newWidget));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    QCoreApplication::quit();
}
