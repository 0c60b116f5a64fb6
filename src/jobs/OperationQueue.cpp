#include "jobs/OperationQueue.h"

#include "model/Assert.h"
#include "jobs/MainThreadRunner.h"
#include "jobs/Scheduler.h"
#include "jobs/WorkerPool.h"

#include <QCoreApplication>

#include <algorithm>
#include <thread>

// The queue's width and suspension are handed to the worker pool.
OperationQueue::OperationQueue(Start start, int width)
    : runner_(std::make_shared<WorkerPool>(width, start == Start::Suspended))
{
}

OperationQueue::OperationQueue(MainKey)
    : runner_(std::make_shared<MainThreadRunner>()), main_(true)
{
}

OperationQueue::~OperationQueue()
{
    // This stops the runner before the queue goes away.
    runner_->shutdown();
}

OperationQueue& OperationQueue::mainQueue()
{
    // A function-local static, built on the first call and shared by every caller.
    static OperationQueue queue{MainKey{}};
    return queue;
}

int OperationQueue::defaultWidth()
{
    // The result is at least 2, including when hardware_concurrency() returns 0 because the count
    // is unknown.
    return std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
}

void OperationQueue::addOperation(OperationPtr operation)
{
    // The main queue's runner posts events to the application object, so one must exist first.
    TS_REQUIRE(!main_ || QCoreApplication::instance() != nullptr);
    Scheduler::add(*runner_, std::move(operation));
}

OperationPtr OperationQueue::addOperation(Operation::Work work)
{
    OperationPtr operation = Operation::create(std::move(work));
    // The operation is returned so the caller can cancel it or make others depend on it.
    addOperation(operation);
    return operation;
}

void OperationQueue::setSuspended(bool suspended)
{
    Scheduler::setSuspended(*runner_, suspended);
}

bool OperationQueue::isSuspended() const
{
    return Scheduler::isSuspended(*runner_);
}

int OperationQueue::maxConcurrentOperationCount() const
{
    return runner_->width();
}

std::size_t OperationQueue::operationCount() const
{
    return Scheduler::operationCount(*runner_);
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    Scheduler::waitUntilAllFinished(*runner_);
}

bool OperationQueue::isMainQueue() const
{
    return main_;
}
