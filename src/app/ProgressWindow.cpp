#include "app/ProgressWindow.h"

#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QVBoxLayout>

#include <climits>
#include <cmath>
#include <limits>

namespace {

// A dialog with a title bar and nothing to minimise, maximise or close it by:
// the export ends it.
constexpr Qt::WindowFlags kDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

} // namespace

ProgressWindow::ProgressWindow()
{
    // The dialog gets its parent window in showModalTo; until then this
    // object owns it (close deletes it either way).
    window_ = new QDialog(nullptr, kDialogFlags);
    window_->setWindowTitle(tr("Export"));
    window_->installEventFilter(this);
    auto* layout = new QVBoxLayout(window_);
    label_ = new QLabel(window_);
    label_->setMinimumWidth(360);
    progressBar_ = new QProgressBar(window_);
    progressBar_->setTextVisible(false);
    progressBar_->setRange(0, 0);
    layout->addWidget(label_);
    layout->addWidget(progressBar_);
}

ProgressWindow::~ProgressWindow()
{
    close();
}

std::unique_ptr<ProgressWindow> ProgressWindow::open(QWidget* window, const QString& message)
{
    auto progress = std::make_unique<ProgressWindow>();
    progress->setMessage(message);
    progress->showModalTo(window);
    return progress;
}

void ProgressWindow::showModalTo(QWidget* window)
{
    if (!window_) return;
    window_->setParent(window, kDialogFlags);
    window_->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    window_->show();
}

void ProgressWindow::close()
{
    if (!window_) return;
    QDialog* window = window_.data();
    window_.clear();
    label_.clear();
    progressBar_.clear();
    window->hide();
    delete window;
}

bool ProgressWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Installed on the dialog alone (which may be part-way through its
    // destruction here, so it is not compared as a QDialog). Neither Escape
    // nor the window manager's close ends the dialog early.
    if (event->type() == QEvent::Close) {
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) return true;
    return QObject::eventFilter(watched, event);
}

std::uint64_t ProgressWindow::thousandths(double amount)
{
    const double scaled = amount * 1000.0;
    if (!(scaled >= 1.0)) return 0;
    if (scaled >= 18446744073709549568.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(scaled);
}

void ProgressWindow::startWork(double amount)
{
    const std::uint64_t add = thousandths(amount);
    if (QThread::currentThread() == thread()) {
        addToMaximum(add);
        return;
    }
    QMetaObject::invokeMethod(this, [this, add] { addToMaximum(add); }, Qt::BlockingQueuedConnection);
}

void ProgressWindow::addToMaximum(std::uint64_t amount)
{
    determinate_ = true;
    maximum_ += amount;
    updateBar();
}

void ProgressWindow::worked(double amount)
{
    const std::uint64_t add = thousandths(amount);
    if (add == 0) return;
    pendingWorked_.fetch_add(add);
    // One update is enough for every report added before it runs: it clears
    // the flag before taking the sum, so a report that finds the flag set
    // has already been added to the sum that update will take.
    if (!workedUpdateQueued_.exchange(true))
        QMetaObject::invokeMethod(this, &ProgressWindow::applyWorked, Qt::QueuedConnection);
}

void ProgressWindow::applyWorked()
{
    workedUpdateQueued_.store(false);
    value_ += pendingWorked_.exchange(0);
    updateBar();
}

void ProgressWindow::updateBar()
{
    if (!progressBar_ || !determinate_) return;
    // QProgressBar counts in int: larger totals are shown scaled down.
    const double scale = maximum_ > static_cast<std::uint64_t>(INT_MAX) ? double(INT_MAX) / double(maximum_) : 1.0;
    const int maximum = static_cast<int>(std::floor(double(maximum_) * scale));
    const int value = static_cast<int>(std::floor(double(std::min(value_, maximum_)) * scale));
    progressBar_->setRange(0, maximum);
    progressBar_->setValue(value);
}

QString ProgressWindow::message() const
{
    QMutexLocker lock(&messageMutex_);
    return message_;
}

void ProgressWindow::setMessage(const QString& message)
{
    {
        QMutexLocker lock(&messageMutex_);
        message_ = message;
    }
    if (QThread::currentThread() == thread())
        applyMessage();
    else
        QMetaObject::invokeMethod(this, &ProgressWindow::applyMessage, Qt::QueuedConnection);
}

void ProgressWindow::applyMessage()
{
    if (label_) label_->setText(message());
}
