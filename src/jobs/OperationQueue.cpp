#include "jobs/OperationQueue.h"

#include "model/Assert.h"
#include "jobs/MainThreadCore.h"
#include "jobs/WorkerPoolCore.h"

#include <QCoreApplication>

#include <algorithm>
#include <thread>

OperationQueue::OperationQueue(Start start, int width)
    : core_(std::make_shared<WorkerPoolCore>(width, start == Start::Suspended))
{
}

OperationQueue::OperationQueue(MainKey)
    : core_(std::make_shared<MainThreadCore>()), main_(true)
{
}

OperationQueue::~OperationQueue()
{
    core_->shutdown();
}

OperationQueue& OperationQueue::mainQueue()
{
    static OperationQueue queue{MainKey{}};
    return queue;
}

int OperationQueue::defaultWidth()
{
    return std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
}

void OperationQueue::addOperation(OperationPtr operation)
{
    TS_REQUIRE(!main_ || QCoreApplication::instance() != nullptr);
    core_->add(std::move(operation));
}

OperationPtr OperationQueue::addOperation(Operation::Work work)
{
    OperationPtr operation = Operation::create(std::move(work));
    addOperation(operation);
    return operation;
}

void OperationQueue::setSuspended(bool suspended)
{
    core_->setSuspended(suspended);
}

bool OperationQueue::isSuspended() const
{
    return core_->isSuspended();
}

int OperationQueue::maxConcurrentOperationCount() const
{
    return core_->width();
}

std::size_t OperationQueue::operationCount() const
{
    return core_->operationCount();
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    core_->waitUntilAllFinished();
}

bool OperationQueue::isMainQueue() const
{
    return main_;
}
