#pragma once

#include "model/Error.h"
#include "jobs/Operation.h"
#include "jobs/OperationQueue.h"

#include <functional>
#include <memory>
#include <optional>

// Work split into operations on several queues that ends with exactly one
// final step: once every registered operation is finished or cancelled, the
// success or the fail handler runs, then the clean-up handler, on a worker
// thread of the job's own queue (never on the main thread).
//
// Use: create with std::make_shared (a job is always held by shared_ptr);
// register operations; install at least one handler; start(). Operations may
// also be registered after start() by an operation that is itself registered,
// while it runs. Installing the first handler queues the finish step, which
// then keeps the job alive until it has run; a job that has a handler but is
// never started therefore lives on with its queue.
//
// Handlers are installed, operations registered, errors set and the job
// started and cancelled from one thread (the main thread); the finish step
// reads the job's state only after every registered operation is done.
class JobGroup : public std::enable_shared_from_this<JobGroup> {
public:
    using Handler = std::function<void()>;

    // Creates the own queue, suspended, and the finish operation.
    JobGroup();
    virtual ~JobGroup();
    JobGroup(const JobGroup&) = delete;
    JobGroup& operator=(const JobGroup&) = delete;

    // Forgets the finish operation and the three handlers.
    void cleanupObjects();
    // Resumes the own queue.
    void start();
    // Cancels every operation registered so far; the finish step still runs.
    void cancel();
    std::optional<Error> error() const;
    // Replaces the error, then cancels the job.
    void setError(std::optional<Error> error);
    // Adds `operation` to `queue` and holds the finish step back until it has
    // finished.
    void operation(OperationPtr operation, OperationQueue& queue);
    // The same on the job's own queue.
    void operation(OperationPtr operation);
    // Queues the finish operation on the own queue, the first time only.
    void checkFinishOperation();
    void onFail(Handler handler);
    void onSuccess(Handler handler);
    void onCleanup(Handler handler);

    OperationQueue& defaultQueue() { return defaultQueue_; }

private:
    // The finish operation holds the job through this while it is queued.
    struct FinishTarget {
        std::shared_ptr<JobGroup> job;
    };

    void finish();

    OperationQueue defaultQueue_;
    std::shared_ptr<FinishTarget> finishTarget_;
    OperationPtr finishOperation_;
    bool finishOperationInQueue_ = false;
    std::optional<Error> error_;
    Handler onFail_;
    Handler onSuccess_;
    Handler onCleanup_;
};

using JobGroupPtr = std::shared_ptr<JobGroup>;
