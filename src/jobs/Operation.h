#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QueueRunner;

// A unit of work for an OperationQueue: a closure with dependencies.
//
// An operation runs once it is on a queue and every operation it depends on
// is finished. Cancelling an operation that has not started means it never
// runs its closure and counts as finished at once (its dependents may run);
// cancelling a running operation only marks it, it runs to its end.
//
// Operations are always owned by std::shared_ptr (use create()). An operation
// keeps the operations it depends on alive; a queue keeps its operations alive
// until they have finished. All members may be called from any thread.
class Operation : public std::enable_shared_from_this<Operation> {
    struct Key {
        explicit Key() = default;
    };

public:
    using Work = std::function<void()>;

    static std::shared_ptr<Operation> create(Work work);
    Operation(Key, Work work);
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    // This operation will not start before `operation` has finished. Adding a
    // dependency to a finished operation has no effect; to a running one it is
    // a programming error.
    void addDependency(const std::shared_ptr<Operation>& operation);
    std::vector<std::shared_ptr<Operation>> dependencies() const;

    void cancel();
    bool isCancelled() const { return cancelled_.load(); }
    bool isExecuting() const { return state_.load() == State::Executing; }
    bool isFinished() const { return state_.load() == State::Finished; }
    // Not started and every dependency finished.
    bool isReady() const;

private:
    // Once constructed, the members below are changed only by the scheduler,
    // under its lock; the atomics are also read without it.
    friend class Scheduler;
    enum class State { Pending, Executing, Finished };

    std::atomic<State> state_{State::Pending};
    std::atomic<bool> cancelled_{false};
    Work work_;
    std::vector<std::shared_ptr<Operation>> dependencies_;
    std::vector<std::weak_ptr<Operation>> dependents_;
    int unfinishedDependencies_ = 0;
    // The queue holding this operation from being added until it has finished.
    QueueRunner* queue_ = nullptr;
    // Its key in that queue's bookkeeping.
    std::uint64_t sequence_ = 0;
};

using OperationPtr = std::shared_ptr<Operation>;
