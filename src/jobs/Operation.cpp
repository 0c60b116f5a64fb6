#include "jobs/Operation.h"

#include "model/Assert.h"
#include "jobs/QueueRunner.h"

std::shared_ptr<Operation> Operation::create(Work work)
{
    return std::make_shared<Operation>(Key{}, std::move(work));
}

Operation::Operation(Key, Work work)
    : work_(std::move(work))
{
}

Operation::~Operation() = default;

void Operation::addDependency(const std::shared_ptr<Operation>& operation)
{
    TS_REQUIRE(operation != nullptr && operation.get() != this);
    std::lock_guard lock(operationGraphMutex());
    TS_REQUIRE(state_ != State::Executing);
    if (state_ == State::Finished)
        return;
    dependencies_.push_back(operation);
    if (operation->state_ == State::Finished)
        return;
    operation->dependents_.push_back(weak_from_this());
    if (unfinishedDependencies_++ == 0 && queue_ != nullptr)
        queue_->operationUnreadyLocked(*this);
}

std::vector<std::shared_ptr<Operation>> Operation::dependencies() const
{
    std::lock_guard lock(operationGraphMutex());
    return dependencies_;
}

void Operation::cancel()
{
    ReleaseLater later;
    std::lock_guard lock(operationGraphMutex());
    if (state_ == State::Finished)
        return;
    cancelled_ = true;
    if (state_ == State::Executing)
        return;
    if (queue_ != nullptr)
        queue_->removePendingLocked(*this, later);
    finishLocked(later);
}

bool Operation::isReady() const
{
    std::lock_guard lock(operationGraphMutex());
    return state_ == State::Pending && unfinishedDependencies_ == 0;
}

void Operation::finishLocked(ReleaseLater& later)
{
    state_ = State::Finished;
    queue_ = nullptr;
    later.work.push_back(std::move(work_));
    work_ = nullptr;
    for (const auto& link : dependents_) {
        if (OperationPtr dependent = link.lock()) {
            dependent->dependencyFinishedLocked();
            later.operations.push_back(std::move(dependent));
        }
    }
    dependents_.clear();
}

void Operation::dependencyFinishedLocked()
{
    if (--unfinishedDependencies_ == 0 && state_ == State::Pending && queue_ != nullptr)
        queue_->operationReadyLocked(*this);
}
