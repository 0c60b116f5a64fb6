#pragma once

#include "jobs/Operation.h"
#include "jobs/Scheduler.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>

// Runs the operations of one OperationQueue. It holds them as the scheduler
// sorts them (waiting for dependencies, ready, running) and, whenever the
// scheduler wakes it, starts ready ones in its own way. The queue shares it
// with whoever runs its operations (worker threads, posted main-thread
// events), so it outlives a queue destroyed by one of its own operations.
class QueueRunner : public std::enable_shared_from_this<QueueRunner> {
public:
    QueueRunner(int width, bool suspended);
    virtual ~QueueRunner() = default;
    QueueRunner(const QueueRunner&) = delete;
    QueueRunner& operator=(const QueueRunner&) = delete;

    // The most operations that run at once.
    int width() const { return width_; }
    // Cancels every operation that has not started and refuses new work. The
    // worker pool also waits for its running operations to end.
    virtual void shutdown();

private:
    friend class Scheduler;

    // Called by the scheduler whenever operations may have become startable.
    virtual void wake(const Scheduler::Lock& held) = 0;

    // The scheduler's bookkeeping of this queue, guarded by its lock.
    const int width_;
    bool suspended_;
    bool stopped_ = false;
    // Operations are keyed by a number drawn from here when they are added
    // and again whenever they become ready, so ready operations start in the
    // order they became ready.
    std::uint64_t nextSequence_ = 0;
    std::map<std::uint64_t, OperationPtr> waiting_;
    std::map<std::uint64_t, OperationPtr> ready_;
    std::map<std::uint64_t, OperationPtr> executing_;
    std::condition_variable allFinished_;
};
