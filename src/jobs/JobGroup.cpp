/*
 * Gathers operations on any queues behind one finish operation that depends on all of them. Once
 * its dependencies are done, the finish operation runs the fail or success handler, then the
 * clean-up handler. The own queue starts suspended, and the finish operation is queued there when
 * the first handler is installed.
 */
#include "jobs/JobGroup.h"

#include <algorithm>

// Suspended, so operations registered on the own queue wait for start().
JobGroup::JobGroup()
    : defaultQueue_(OperationQueue::Start::Suspended),
      finishTarget_(std::make_shared<FinishTarget>())
{
    // The closure holds the target, not the job; the job is stored there only while the finish
    // step is queued. Moving it out releases that self-reference when the step runs.
    finishOperation_ = Operation::create([target = finishTarget_] {
        std::shared_ptr<JobGroup> job = std::move(target->job);
        if (job)
            job->finish();
    });
}

JobGroup::~JobGroup()
{
    cleanupObjects();
    // The finish operation is already gone, so this cancel() returns at once.
    setError(std::nullopt);
}

void JobGroup::cleanupObjects()
{
    finishOperation_ = nullptr;
    onFail_ = nullptr;
    onSuccess_ = nullptr;
    onCleanup_ = nullptr;
}

void JobGroup::start()
{
    defaultQueue_.setSuspended(false);
}

void JobGroup::cancel()
{
    // After finish() or destruction no operations remain to cancel.
    if (!finishOperation_)
        return;
    for (const OperationPtr& registered : finishOperation_->dependencies())
        registered->cancel();
}

std::optional<Error> JobGroup::error() const
{
    return error_;
}

void JobGroup::setError(std::optional<Error> error)
{
    error_ = std::move(error);
    // Clearing the error with nullopt also cancels.
    cancel();
}

void JobGroup::operation(OperationPtr operation, OperationQueue& queue)
{
    // The dependency goes in before the operation can run, so that the finish
    // step cannot slip in between even if the operation ends at once.
    if (finishOperation_)
        finishOperation_->addDependency(operation);
    queue.addOperation(std::move(operation));
}

void JobGroup::operation(OperationPtr operation)
{
    this->operation(std::move(operation), defaultQueue_);
}

void JobGroup::checkFinishOperation()
{
    if (finishOperationInQueue_ || !finishOperation_)
        return;
    finishOperationInQueue_ = true;
    // From here the job keeps itself alive until finish runs.
    finishTarget_->job = shared_from_this();
    defaultQueue_.addOperation(finishOperation_);
}

void JobGroup::onFail(Handler handler)
{
    onFail_ = std::move(handler);
    checkFinishOperation();
}

void JobGroup::onSuccess(Handler handler)
{
    onSuccess_ = std::move(handler);
    checkFinishOperation();
}

void JobGroup::onCleanup(Handler handler)
{
    onCleanup_ = std::move(handler);
    checkFinishOperation();
}

void JobGroup::finish()
{
    const auto dependencies = finishOperation_->dependencies();
    const bool anyCancelled = std::any_of(dependencies.begin(), dependencies.end(),
                                          [](const OperationPtr& registered) { return registered->isCancelled(); });
    // A single cancelled operation selects the fail handler even when no error was set.
    const Handler& chosen = (error_ || anyCancelled) ? onFail_ : onSuccess_;
    if (chosen)
        chosen();
    if (onCleanup_)
        onCleanup_();
    // This releases handlers that may hold the job, breaking any cycle through them.
    cleanupObjects();
}
