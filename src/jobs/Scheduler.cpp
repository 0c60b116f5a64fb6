/*
 * Keeps every operation's state and every queue's three maps consistent under one mutex. A queued
 * operation sits in waiting_ while it has unfinished dependencies. It moves to ready_ with a fresh
 * key when the last one finishes, and to executing_ when a runner calls runNext. finish then
 * counts down its dependents, which may make them ready and wake their queues. Cancelling finishes
 * an operation at once, unless it is executing, in which case only its flag is set. References
 * that may be the last are collected in a ReleaseLater and dropped after the lock.
 */
#include "jobs/Scheduler.h"

#include "model/Assert.h"
#include "jobs/QueueRunner.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace {
// One mutex for all queues and operations, so a dependency between operations of different queues
// is changed under the same lock as both queues.
std::mutex graphMutex;
}

// Whatever may be the last reference to an operation or a closure is moved
// here under the lock and released after it. Declare it before the lock so
// that it dies after the lock is released.
struct Scheduler::ReleaseLater {
    std::vector<OperationPtr> operations;
    std::vector<Operation::Work> work;
};

Scheduler::Lock Scheduler::lock()
{
    return Lock(graphMutex);
}

void Scheduler::addDependency(Operation& operation, const OperationPtr& dependency)
{
    // An operation may not depend on itself or on null; both raise InternalInconsistency.
    TS_REQUIRE(dependency != nullptr && dependency.get() != &operation);
    const Lock held = lock();
    TS_REQUIRE(operation.state_ != Operation::State::Executing);
    if (operation.state_ == Operation::State::Finished)
        return;
    // The dependency is listed even when it has already finished, so dependencies() still returns
    // it; it is counted and linked back only if it is unfinished.
    operation.dependencies_.push_back(dependency);
    if (dependency->state_ == Operation::State::Finished)
        return;
    dependency->dependents_.push_back(operation.weak_from_this());
    // Only the step from zero to one unfinished dependencies moves a queued operation, which was
    // in ready_, back to waiting_; later additions only raise the count.
    if (operation.unfinishedDependencies_++ == 0 && operation.queue_ != nullptr)
        makeWaiting(operation);
}

std::vector<OperationPtr> Scheduler::dependencies(const Operation& operation)
{
    const Lock held = lock();
    return operation.dependencies_;
}

void Scheduler::cancel(Operation& operation)
{
    ReleaseLater later;
    const Lock held = lock();
    if (operation.state_ == Operation::State::Finished)
        return;
    operation.cancelled_ = true;
    // A running closure is not interrupted: the flag is set and runNext finishes the operation
    // when the closure returns.
    if (operation.state_ == Operation::State::Executing)
        return;
    if (operation.queue_ != nullptr)
        removePending(operation, later);
    // Finishing here counts down the dependents, so a cancelled dependency releases them just as a
    // completed one would.
    finish(operation, later, held);
}

bool Scheduler::isReady(const Operation& operation)
{
    const Lock held = lock();
    return operation.state_ == Operation::State::Pending && operation.unfinishedDependencies_ == 0;
}

void Scheduler::add(QueueRunner& queue, OperationPtr operation)
{
    TS_REQUIRE(operation != nullptr);
    const Lock held = lock();
    TS_REQUIRE(operation->queue_ == nullptr && operation->state_ != Operation::State::Executing);
    // Adding an operation that was cancelled before it was queued is accepted and does nothing.
    if (operation->state_ == Operation::State::Finished) {
        // Cancelled before it was queued: it already counts as finished.
        TS_REQUIRE(operation->cancelled_);
        return;
    }
    TS_REQUIRE(!queue.stopped_);
    operation->queue_ = &queue;
    // Sequence numbers grow per queue and are never reused, so keys in waiting_, ready_ and
    // executing_ never collide.
    operation->sequence_ = queue.nextSequence_++;
    if (operation->unfinishedDependencies_ > 0) {
        queue.waiting_.emplace(operation->sequence_, std::move(operation));
        return;
    }
    queue.ready_.emplace(operation->sequence_, std::move(operation));
    queue.wake(held);
}

void Scheduler::setSuspended(QueueRunner& queue, bool suspended)
{
    const Lock held = lock();
    queue.suspended_ = suspended;
    if (!suspended)
        queue.wake(held);
}

bool Scheduler::isSuspended(const QueueRunner& queue)
{
    const Lock held = lock();
    return queue.suspended_;
}

std::size_t Scheduler::operationCount(const QueueRunner& queue)
{
    const Lock held = lock();
    return unfinishedCount(queue);
}

void Scheduler::waitUntilAllFinished(QueueRunner& queue)
{
    Lock held = lock();
    // The predicate is checked again on each notification from notifyIfIdle, so a spurious wake-up
    // does not return early.
    queue.allFinished_.wait(held, [&queue] { return unfinishedCount(queue) == 0; });
}

void Scheduler::stop(QueueRunner& queue)
{
    ReleaseLater later;
    const Lock held = lock();
    queue.stopped_ = true;
    cancelAllPending(queue, later, held);
}

bool Scheduler::isStopped(const QueueRunner& queue, const Lock& held)
{
    requireHeld(held);
    return queue.stopped_;
}

std::size_t Scheduler::startableCount(const QueueRunner& queue, const Lock& held)
{
    requireHeld(held);
    if (queue.suspended_ || queue.stopped_)
        return 0;
    const auto width = static_cast<std::size_t>(queue.width_);
    // Example: width 4, 3 executing and 5 ready leaves 1 free, so 1 may start; the inner min keeps
    // the unsigned subtraction from wrapping.
    const auto free = width - std::min(queue.executing_.size(), width);
    return std::min(queue.ready_.size(), free);
}

bool Scheduler::runNext(QueueRunner& queue, Lock& held)
{
    if (startableCount(queue, held) == 0)
        return false;
    ReleaseLater later;
    // The smallest key is the operation that became ready first.
    auto node = queue.ready_.extract(queue.ready_.begin());
    OperationPtr operation = node.mapped();
    // The state and map change before the unlock, so a cancel during the closure sees Executing
    // and only sets the flag.
    operation->state_ = Operation::State::Executing;
    queue.executing_.insert(std::move(node));

    // The closure is moved out so that it is destroyed later, outside the lock, together with
    // whatever it captured.
    Operation::Work work = std::move(operation->work_);
    held.unlock();
    if (work)
        work();
    held.lock();

    node = queue.executing_.extract(operation->sequence_);
    TS_REQUIRE(!node.empty());
    // Both the queue's reference and the local one go into `later`, so neither can be the last one
    // dropped under the lock.
    later.operations.push_back(std::move(node.mapped()));
    finish(*operation, later, held);
    later.operations.push_back(std::move(operation));
    later.work.push_back(std::move(work));
    notifyIfIdle(queue);
    // The finished operation freed a slot of the width, so the runner is woken to start another.
    queue.wake(held);
    // `later` lives inside this call and the caller holds the lock, so it is emptied here with the
    // lock released and then the lock is taken back.
    held.unlock();
    later = {};
    held.lock();
    return true;
}

void Scheduler::requireHeld(const Lock& held)
{
    TS_REQUIRE(held.mutex() == &graphMutex && held.owns_lock());
}

void Scheduler::makeReady(Operation& operation, const Lock& held)
{
    QueueRunner& queue = *operation.queue_;
    auto node = queue.waiting_.extract(operation.sequence_);
    TS_REQUIRE(!node.empty());
    // A new key puts it behind every operation that became ready before it.
    operation.sequence_ = queue.nextSequence_++;
    node.key() = operation.sequence_;
    queue.ready_.insert(std::move(node));
    queue.wake(held);
}

void Scheduler::makeWaiting(Operation& operation)
{
    QueueRunner& queue = *operation.queue_;
    auto node = queue.ready_.extract(operation.sequence_);
    TS_REQUIRE(!node.empty());
    queue.waiting_.insert(std::move(node));
}

void Scheduler::dependencyFinished(Operation& operation, const Lock& held)
{
    if (--operation.unfinishedDependencies_ == 0 && operation.state_ == Operation::State::Pending &&
        operation.queue_ != nullptr)
        makeReady(operation, held);
}

void Scheduler::finish(Operation& operation, ReleaseLater& later, const Lock& held)
{
    operation.state_ = Operation::State::Finished;
    operation.queue_ = nullptr;
    // A moved-from std::function is left in a valid but unspecified state, so it is explicitly set
    // to empty.
    later.work.push_back(std::move(operation.work_));
    operation.work_ = nullptr;
    for (const auto& link : operation.dependents_) {
        // Dependents that no longer exist are skipped; live ones are kept in `later`, since this
        // may be the last reference to them.
        if (OperationPtr dependent = link.lock()) {
            dependencyFinished(*dependent, held);
            later.operations.push_back(std::move(dependent));
        }
    }
    operation.dependents_.clear();
}

void Scheduler::removePending(Operation& operation, ReleaseLater& later)
{
    QueueRunner& queue = *operation.queue_;
    // A pending operation is in exactly one of ready_ or waiting_; ready_ is searched first.
    auto node = queue.ready_.extract(operation.sequence_);
    if (node.empty())
        node = queue.waiting_.extract(operation.sequence_);
    TS_REQUIRE(!node.empty());
    later.operations.push_back(std::move(node.mapped()));
    operation.queue_ = nullptr;
    notifyIfIdle(queue);
}

void Scheduler::cancelAllPending(QueueRunner& queue, ReleaseLater& later, const Lock& held)
{
    std::map<std::uint64_t, OperationPtr> pending = std::move(queue.waiting_);
    // Keys are unique within a queue, so merge moves every ready operation into `pending`.
    pending.merge(queue.ready_);
    // The moved-from maps are valid but unspecified, so they are emptied explicitly.
    queue.waiting_.clear();
    queue.ready_.clear();
    // Detach them all first: cancelling one may make another one ready.
    for (auto& [sequence, operation] : pending)
        operation->queue_ = nullptr;
    // With queue_ already null, a dependent made ready by a finish stays out of the emptied maps;
    // operations are cancelled and finished in key order.
    for (auto& [sequence, operation] : pending) {
        operation->cancelled_ = true;
        finish(*operation, later, held);
        later.operations.push_back(std::move(operation));
    }
    notifyIfIdle(queue);
}

std::size_t Scheduler::unfinishedCount(const QueueRunner& queue)
{
    return queue.waiting_.size() + queue.ready_.size() + queue.executing_.size();
}

// Wakes every waiter in waitUntilAllFinished once waiting, ready and executing are all empty.
void Scheduler::notifyIfIdle(QueueRunner& queue)
{
    if (unfinishedCount(queue) == 0)
        queue.allFinished_.notify_all();
}
