#include "app/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    connect(qApp, &QApplication::focusChanged, this, &MainWindow::focusChanged);
}

MainWindow::~MainWindow()
{
    // The focus moves while the base class tears the window down.
    disconnect(qApp, &QApplication::focusChanged, this, &MainWindow::focusChanged);
}

void MainWindow::makeFirstResponder(QWidget* responder)
{
    emit firstResponderWillChange(firstResponder(), responder);
    changingFocus_ = true;
    if (responder)
        responder->setFocus(Qt::OtherFocusReason);
    else if (QWidget* focused = firstResponder())
        focused->clearFocus();
    changingFocus_ = false;
}

QWidget* MainWindow::firstResponder() const
{
    QWidget* focused = QApplication::focusWidget();
    return focused && focused->window() == this ? focused : nullptr;
}

void MainWindow::focusChanged(QWidget* oldWidget, QWidget* newWidget)
{
    if (changingFocus_) return;
    const auto inside = [this](QWidget* w) { return w && w->window() == this ? w : nullptr; };
    if (!inside(oldWidget) && !inside(newWidget)) return;
    emit firstResponderWillChange(inside(oldWidget), inside(newWidget));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    QCoreApplication::quit();
}
