/*
 * Groups operations into one job with a completion step that runs after all of them. Each
 * operation added through operation() becomes a dependency of a finish operation. Setting any
 * handler queues that finish operation on the job's suspended default queue, which start()
 * resumes. Until then, the shared target keeps the job alive. The finish step picks the fail or
 * success handler, runs cleanup and drops the handlers.
 */
#include "jobs/ZNJob.h"

#include <algorithm>

ZNJob::ZNJob()
    : defaultQueue_(OperationQueue::Start::Suspended),
      finishTarget_(std::make_shared<FinishTarget>())
{
    // The closure captures the target and not the job, so it holds the job only after
    // checkFinishOperation stores it; moving it out releases the job once finish returns.
    finishOperation_ = Operation::create([target = finishTarget_] {
        std::shared_ptr<ZNJob> job = std::move(target->job);
        if (job)
            job->finish();
    });
}

ZNJob::~ZNJob()
{
    cleanupObjects();
    setError(std::nullopt);
}

void ZNJob::cleanupObjects()
{
    finishOperation_ = nullptr;
    onFail_ = nullptr;
    onSuccess_ = nullptr;
    onCleanup_ = nullptr;
}

void ZNJob::start()
{
    defaultQueue_.setSuspended(false);
}

void ZNJob::cancel()
{
    if (!finishOperation_)
        return;
    // Cancelled operations count as finished, so the finish step still runs and then chooses
    // onFail.
    for (const OperationPtr& registered : finishOperation_->dependencies())
        registered->cancel();
}

std::optional<Error> ZNJob::error() const
{
    return error_;
}

void ZNJob::setError(std::optional<Error> error)
{
    error_ = std::move(error);
    cancel();
}

void ZNJob::operation(OperationPtr operation, OperationQueue& queue)
{
    // The dependency goes in before the operation can run, so that the finish
    // step cannot slip in between even if the operation ends at once.
    if (finishOperation_)
        finishOperation_->addDependency(operation);
    queue.addOperation(std::move(operation));
}

void ZNJob::operation(OperationPtr operation)
{
    this->operation(std::move(operation), defaultQueue_);
}

void ZNJob::checkFinishOperation()
{
    if (finishOperationInQueue_ || !finishOperation_)
        return;
    finishOperationInQueue_ = true;
    // From here until the finish operation runs, the job cannot be destroyed even if its owner
    // lets go of it.
    finishTarget_->job = shared_from_this();
    defaultQueue_.addOperation(finishOperation_);
}

void ZNJob::onFail(Handler handler)
{
    onFail_ = std::move(handler);
    checkFinishOperation();
}

void ZNJob::onSuccess(Handler handler)
{
    onSuccess_ = std::move(handler);
    checkFinishOperation();
}

void ZNJob::onCleanup(Handler handler)
{
    onCleanup_ = std::move(handler);
    checkFinishOperation();
}

void ZNJob::finish()
{
    const auto dependencies = finishOperation_->dependencies();
    const bool anyCancelled = std::any_of(dependencies.begin(), dependencies.end(),
                                          [](const OperationPtr& registered) { return registered->isCancelled(); });
    // Example: no error but one registered operation cancelled still chooses onFail_; onCleanup_
    // runs in either case.
    const Handler& chosen = (error_ || anyCancelled) ? onFail_ : onSuccess_;
    if (chosen)
        chosen();
    if (onCleanup_)
        onCleanup_();
    // With finishOperation_ dropped, later calls to operation() no longer add dependencies and
    // cancel() does nothing.
    cleanupObjects();
}
