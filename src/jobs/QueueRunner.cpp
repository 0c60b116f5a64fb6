#include "jobs/QueueRunner.h"

#include "model/Assert.h"

#include <algorithm>

namespace {
std::mutex graphMutex;
}

std::mutex& operationGraphMutex()
{
    return graphMutex;
}

QueueRunner::QueueRunner(int width, bool suspended)
    : width_(width), suspended_(suspended)
{
    TS_REQUIRE(width > 0);
}

void QueueRunner::add(OperationPtr operation)
{
    TS_REQUIRE(operation != nullptr);
    std::lock_guard lock(operationGraphMutex());
    TS_REQUIRE(operation->queue_ == nullptr && !operation->isExecuting());
    if (operation->isFinished()) {
        // Cancelled before it was queued: it already counts as finished.
        TS_REQUIRE(operation->isCancelled());
        return;
    }
    TS_REQUIRE(!stopping_);
    operation->queue_ = this;
    operation->sequence_ = nextSequence_++;
    if (operation->unfinishedDependencies_ > 0) {
        waiting_.emplace(operation->sequence_, std::move(operation));
        return;
    }
    ready_.emplace(operation->sequence_, std::move(operation));
    wakeLocked();
}

void QueueRunner::setSuspended(bool suspended)
{
    std::lock_guard lock(operationGraphMutex());
    suspended_ = suspended;
    if (!suspended)
        wakeLocked();
}

bool QueueRunner::isSuspended() const
{
    std::lock_guard lock(operationGraphMutex());
    return suspended_;
}

std::size_t QueueRunner::operationCount() const
{
    std::lock_guard lock(operationGraphMutex());
    return operationCountLocked();
}

void QueueRunner::waitUntilAllFinished()
{
    std::unique_lock lock(operationGraphMutex());
    allFinished_.wait(lock, [this] { return operationCountLocked() == 0; });
}

void QueueRunner::shutdown()
{
    ReleaseLater later;
    std::lock_guard lock(operationGraphMutex());
    stopping_ = true;
    cancelAllPendingLocked(later);
}

void QueueRunner::operationReadyLocked(Operation& operation)
{
    auto node = waiting_.extract(operation.sequence_);
    TS_REQUIRE(!node.empty());
    ready_.insert(std::move(node));
    wakeLocked();
}

void QueueRunner::operationUnreadyLocked(Operation& operation)
{
    auto node = ready_.extract(operation.sequence_);
    TS_REQUIRE(!node.empty());
    waiting_.insert(std::move(node));
}

void QueueRunner::removePendingLocked(Operation& operation, ReleaseLater& later)
{
    auto node = ready_.extract(operation.sequence_);
    if (node.empty())
        node = waiting_.extract(operation.sequence_);
    TS_REQUIRE(!node.empty());
    later.operations.push_back(std::move(node.mapped()));
    operation.queue_ = nullptr;
    notifyIfIdleLocked();
}

OperationPtr QueueRunner::takeNextLocked()
{
    if (startableCountLocked() == 0)
        return nullptr;
    auto node = ready_.extract(ready_.begin());
    OperationPtr operation = node.mapped();
    operation->state_ = Operation::State::Executing;
    executing_.insert(std::move(node));
    return operation;
}

void QueueRunner::run(OperationPtr operation, std::unique_lock<std::mutex>& lock)
{
    ReleaseLater later;
    Operation::Work work = std::move(operation->work_);
    lock.unlock();
    if (work)
        work();
    lock.lock();
    auto node = executing_.extract(operation->sequence_);
    TS_REQUIRE(!node.empty());
    later.operations.push_back(std::move(node.mapped()));
    operation->finishLocked(later);
    later.operations.push_back(std::move(operation));
    later.work.push_back(std::move(work));
    notifyIfIdleLocked();
    wakeLocked();
    lock.unlock();
    later = {};
    lock.lock();
}

std::size_t QueueRunner::startableCountLocked() const
{
    if (suspended_ || stopping_)
        return 0;
    const auto free = static_cast<std::size_t>(width_) - std::min(executing_.size(), static_cast<std::size_t>(width_));
    return std::min(ready_.size(), free);
}

void QueueRunner::cancelAllPendingLocked(ReleaseLater& later)
{
    std::map<std::uint64_t, OperationPtr> pending = std::move(waiting_);
    pending.merge(ready_);
    waiting_.clear();
    ready_.clear();
    // Detach them all first: cancelling one may make another one ready.
    for (auto& [sequence, operation] : pending)
        operation->queue_ = nullptr;
    for (auto& [sequence, operation] : pending) {
        operation->cancelled_ = true;
        operation->finishLocked(later);
        later.operations.push_back(std::move(operation));
    }
    notifyIfIdleLocked();
}

std::size_t QueueRunner::operationCountLocked() const
{
    return waiting_.size() + ready_.size() + executing_.size();
}

void QueueRunner::notifyIfIdleLocked()
{
    if (operationCountLocked() == 0)
        allFinished_.notify_all();
}
