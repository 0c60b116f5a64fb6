/*
 * Runs a queue's operations on the Qt main thread by posting one event at a time.
 */
#include "jobs/MainThreadRunner.h"

#include <QCoreApplication>
#include <QMetaObject>

MainThreadRunner::MainThreadRunner()
    : QueueRunner(1, false)
{
}

void MainThreadRunner::wake(const Scheduler::Lock& held)
{
    // `posted_` keeps at most one event pending; with nothing startable no event is posted.
    if (posted_ || Scheduler::startableCount(*this, held) == 0)
        return;
    QCoreApplication* application = QCoreApplication::instance();
    // Without an application object nothing is posted, and the operations wait.
    if (application == nullptr)
        return;
    posted_ = true;
    auto self = std::static_pointer_cast<MainThreadRunner>(shared_from_this());
    // The captured pointer keeps the runner alive until the event is handled.
    QMetaObject::invokeMethod(application, [self] { self->runNext(); }, Qt::QueuedConnection);
}

void MainThreadRunner::runNext()
{
    Scheduler::Lock held = Scheduler::lock();
    posted_ = false;
    // Once the operation is finished, the scheduler wakes this runner again.
    Scheduler::runNext(*this, held);
}
