#pragma once

#include "jobs/Operation.h"

#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// One lock guards the whole operation graph: every operation's state and
// links and every queue's bookkeeping. Closures never run under it.
std::mutex& operationGraphMutex();

// Releasing the last reference to an operation or a closure can destroy a job
// and with it a queue, which takes the graph lock. Whatever may be the last
// reference is therefore moved here under the lock and released after it.
// Declare it before the lock so that it dies after the lock is released.
struct ReleaseLater {
    std::vector<OperationPtr> operations;
    std::vector<Operation::Work> work;
};

// The state an OperationQueue shares with whoever runs its operations (worker
// threads, posted main-thread events). Subclasses decide how operations get
// run when wakeLocked() says there is work.
class QueueRunner : public std::enable_shared_from_this<QueueRunner> {
public:
    QueueRunner(int width, bool suspended);
    virtual ~QueueRunner() = default;
    QueueRunner(const QueueRunner&) = delete;
    QueueRunner& operator=(const QueueRunner&) = delete;

    void add(OperationPtr operation);
    void setSuspended(bool suspended);
    bool isSuspended() const;
    int width() const { return width_; }
    std::size_t operationCount() const;
    void waitUntilAllFinished();
    // Cancels every operation that has not started and refuses new work. The
    // worker pool also waits for its running operations to end.
    virtual void shutdown();

    // Called by operations under the graph lock.
    void operationReadyLocked(Operation& operation);
    void operationUnreadyLocked(Operation& operation);
    void removePendingLocked(Operation& operation, ReleaseLater& later);

protected:
    virtual void wakeLocked() = 0;
    // The next operation to start, marked executing, or null.
    OperationPtr takeNextLocked();
    // Runs a taken operation's closure outside the lock, then finishes it.
    // Called and returns with the lock held.
    void run(OperationPtr operation, std::unique_lock<std::mutex>& lock);
    std::size_t startableCountLocked() const;
    void cancelAllPendingLocked(ReleaseLater& later);

    bool stopping_ = false;

private:
    std::size_t operationCountLocked() const;
    void notifyIfIdleLocked();

    const int width_;
    bool suspended_;
    std::uint64_t nextSequence_ = 0;
    // Keyed by the order of adding, so ready operations start in that order.
    std::map<std::uint64_t, OperationPtr> waiting_;
    std::map<std::uint64_t, OperationPtr> ready_;
    std::map<std::uint64_t, OperationPtr> executing_;
    std::condition_variable allFinished_;
};
