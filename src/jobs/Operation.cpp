/*
 * Each member forwards to the Scheduler, which changes operation state under its lock.
 */
#include "jobs/Operation.h"

#include "jobs/Scheduler.h"

std::shared_ptr<Operation> Operation::create(Work work)
{
    // Key is private, so only create() can construct an operation, which keeps every operation
    // owned by shared_ptr.
    return std::make_shared<Operation>(Key{}, std::move(work));
}

Operation::Operation(Key, Work work)
    : work_(std::move(work))
{
}

Operation::~Operation() = default;

void Operation::addDependency(const std::shared_ptr<Operation>& operation)
{
    Scheduler::addDependency(*this, operation);
}

std::vector<std::shared_ptr<Operation>> Operation::dependencies() const
{
    return Scheduler::dependencies(*this);
}

void Operation::cancel()
{
    Scheduler::cancel(*this);
}

bool Operation::isReady() const
{
    return Scheduler::isReady(*this);
}
