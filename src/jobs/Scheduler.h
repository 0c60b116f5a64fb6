#pragma once

#include "jobs/Operation.h"

#include <cstddef>
#include <mutex>
#include <vector>

class QueueRunner;

// The operation graph: every operation's state and links and every queue's
// bookkeeping, guarded by one lock and changed only here. Operation,
// OperationQueue and the queue runners call in; the scheduler calls out only
// to wake a queue's runner when operations may start.
//
// Closures never run under the lock. Neither is the last reference to an
// operation or a closure released under it: that can destroy a job and with
// it a queue, which takes the lock again.
//
// Members that take a Lock expect the graph lock to be held through it.
class Scheduler {
public:
    using Lock = std::unique_lock<std::mutex>;

    Scheduler() = delete;

    // Takes the graph lock, for runners that wait for work under it.
    [[nodiscard]] static Lock lock();

    // Operations, queued or not.
    static void addDependency(Operation& operation, const OperationPtr& dependency);
    static std::vector<OperationPtr> dependencies(const Operation& operation);
    static void cancel(Operation& operation);
    static bool isReady(const Operation& operation);

    // Queues.
    static void add(QueueRunner& queue, OperationPtr operation);
    static void setSuspended(QueueRunner& queue, bool suspended);
    static bool isSuspended(const QueueRunner& queue);
    static std::size_t operationCount(const QueueRunner& queue);
    static void waitUntilAllFinished(QueueRunner& queue);
    // Cancels every operation of `queue` that has not started and refuses new
    // ones from now on.
    static void stop(QueueRunner& queue);

    // Running a queue's operations.
    static bool isStopped(const QueueRunner& queue, const Lock& held);
    // How many operations of `queue` may start now.
    static std::size_t startableCount(const QueueRunner& queue, const Lock& held);
    // Starts the next operation of `queue` if one may start: runs its closure
    // with the lock released, then finishes it. Returns with the lock held;
    // false if no operation could start.
    static bool runNext(QueueRunner& queue, Lock& held);

private:
    struct ReleaseLater;

    // Called with the lock held; those that may wake a queue take it along.
    static void requireHeld(const Lock& held);
    static void makeReady(Operation& operation, const Lock& held);
    static void makeWaiting(Operation& operation);
    static void dependencyFinished(Operation& operation, const Lock& held);
    static void finish(Operation& operation, ReleaseLater& later, const Lock& held);
    static void removePending(Operation& operation, ReleaseLater& later);
    static void cancelAllPending(QueueRunner& queue, ReleaseLater& later, const Lock& held);
    static std::size_t unfinishedCount(const QueueRunner& queue);
    static void notifyIfIdle(QueueRunner& queue);
};
