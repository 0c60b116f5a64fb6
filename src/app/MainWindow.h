#pragma once

#include <QMainWindow>

// The application's main window. Closing it ends the application, and every
// focus change inside it is announced with firstResponderWillChange.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Announces the change, then moves the keyboard focus to `responder`
    // (nullptr: no widget has the focus).
    void makeFirstResponder(QWidget* responder);
    QWidget* firstResponder() const;

signals:
    // `oldResponder` / `newResponder` are nullptr for "none". Requests made
    // with makeFirstResponder are announced before the change; focus moved by
    // the user (clicks, Tab) is announced as Qt reports it, right after.
    void firstResponderWillChange(QWidget* oldResponder, QWidget* newResponder);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void focusChanged(QWidget* oldWidget, QWidget* newWidget);

    bool changingFocus_ = false;
};
