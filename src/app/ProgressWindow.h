#pragma once

#include "jobs/ProgressHandler.h"

#include <QDialog>
#include <QLabel>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

class QWidget;

// The progress dialog shown over the main window while an export runs: one
// message line and a progress bar in a window-modal dialog of the main
// window, with no buttons to minimise, maximise or close it (Escape does not
// close it either). It is the capture job's progress handler, so every
// report may come from any thread; the widgets are only touched on the thread
// this object lives on (the main thread).
//
// Amounts of work are counted in thousandths. The bar starts indeterminate;
// each startWork raises its maximum (a caller on another thread waits until
// that is done). worked amounts are added to a pending sum and applied to the
// bar by one queued update, however many reports arrive before it runs.
class ProgressWindow : public QObject, public ProgressHandler {
    Q_OBJECT

public:
    ProgressWindow();
    ~ProgressWindow() override;

    // A new progress dialog showing `message`, shown modal to `window`.
    static std::unique_ptr<ProgressWindow> open(QWidget* window, const QString& message);

    // Shows the dialog, modal to `window` (to the application without one).
    void showModalTo(QWidget* window);
    // Ends the dialog; a second call does nothing.
    void close();

    void startWork(double amount) override;
    void worked(double amount) override;
    QString message() const override;
    void setMessage(const QString& message) override;

    // The dialog and its parts; null once closed.
    QDialog* window() const { return window_.data(); }
    QLabel* label() const { return label_.data(); }
    QProgressBar* progressBar() const { return progressBar_.data(); }

    // Work announced and done so far, in thousandths, as applied on the main
    // thread (the bar shows them scaled when they exceed its range).
    std::uint64_t maximum() const { return maximum_; }
    std::uint64_t value() const { return value_; }
    bool isDeterminate() const { return determinate_; }

    // An amount of work in thousandths; the fraction below one thousandth,
    // negative amounts and NaN count as nothing.
    static std::uint64_t thousandths(double amount);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addToMaximum(std::uint64_t amount);
    void applyWorked();
    void applyMessage();
    void updateBar();

    QPointer<QDialog> window_;
    QPointer<QLabel> label_;
    QPointer<QProgressBar> progressBar_;

    std::uint64_t maximum_ = 0;
    std::uint64_t value_ = 0;
    bool determinate_ = false;

    std::atomic<std::uint64_t> pendingWorked_{0};
    std::atomic<bool> workedUpdateQueued_{false};

    mutable QMutex messageMutex_;
    QString message_;
};
