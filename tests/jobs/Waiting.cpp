/*
 * Implements the test waiting helpers. Flag is set from any thread and awaited by pumping the main
 * event loop. Rendezvous blocks each caller on a mutex and condition variable until every party
 * has arrived. Journal appends and copies entries under a mutex.
 */
#include "Waiting.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

void Flag::raise()
{
    raised_.store(true);
    // Wakes the waiting event loop; touches nothing of this flag, which may
    // be gone as soon as the store above is seen.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
}

bool Flag::wait(std::chrono::seconds limit)
{
    QDeadlineTimer deadline(limit);
    // The 100 ms timer wakes processEvents regularly, so the deadline is checked even when no
    // other event arrives.
    QTimer tick;
    tick.start(std::chrono::milliseconds(100));
    while (!raised_.load() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return raised_.load();
}

bool Rendezvous::arriveAndWait(std::chrono::seconds limit)
{
    std::unique_lock lock(mutex_);
    // The last party to arrive wakes all the others and does not wait.
    if (--missing_ <= 0) {
        allThere_.notify_all();
        return true;
    }
    return allThere_.wait_for(lock, limit, [this] { return missing_ <= 0; });
}

void Journal::add(std::string entry)
{
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
}

std::vector<std::string> Journal::entries() const
{
    std::lock_guard lock(mutex_);
    return entries_;
}

bool onMainThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}
