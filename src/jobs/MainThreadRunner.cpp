#include "jobs/MainThreadRunner.h"

#include <QCoreApplication>
#include <QMetaObject>

MainThreadRunner::MainThreadRunner()
    : QueueRunner(1, false)
{
}

void MainThreadRunner::wakeLocked()
{
    if (posted_ || startableCountLocked() == 0)
        return;
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        return;
    posted_ = true;
    auto self = std::static_pointer_cast<MainThreadRunner>(shared_from_this());
    QMetaObject::invokeMethod(application, [self] { self->runNext(); }, Qt::QueuedConnection);
}

void MainThreadRunner::runNext()
{
    std::unique_lock lock(operationGraphMutex());
    posted_ = false;
    if (OperationPtr operation = takeNextLocked())
        run(std::move(operation), lock);
    else
        wakeLocked();
}
