#pragma once

#include <QMainWindow>

// The application's main window. Closing it ends the application, and every
// focus change inside it is announced with focusChanging.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Announces the change, then moves the keyboard focus to `widget`
    // (nullptr: no widget has the focus).
    void moveFocusTo(QWidget* widget);
    // The widget of this window that has the keyboard focus, nullptr for none.
    QWidget* focusedWidget() const;

signals:
    // `oldFocus` / `newFocus` are nullptr for "none". Moves requested with
    // moveFocusTo are announced before the focus moves; focus moved by the
    // user (clicks, Tab) is announced as Qt reports it, right after.
    void focusChanging(QWidget* oldFocus, QWidget* newFocus);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void onApplicationFocusChanged(QWidget* oldWidget, QWidget* newWidget);

    bool changingFocus_ = false;
};
