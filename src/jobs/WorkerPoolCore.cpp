/*
 * Runs a pool of worker threads from its own locked helpers under the operation graph mutex.
 * wakeLocked starts threads and signals them. Each worker takes the next operation and runs it.
 * shutdown sets stopping_, cancels what has not started and then joins or detaches the threads.
 */
#include "jobs/WorkerPoolCore.h"

WorkerPoolCore::~WorkerPoolCore()
{
    // Every worker holds a reference to its pool, so none is left running
    // here; the vector holds only joined or detached threads.
}

void WorkerPoolCore::shutdown()
{
    std::vector<std::thread> threads;
    {
        ReleaseLater later;
        std::lock_guard lock(operationGraphMutex());
        // Workers check stopping_ in their wait predicate, so setting it under the mutex before
        // notify_all makes each of them leave its loop.
        stopping_ = true;
        cancelAllPendingLocked(later);
        threads.swap(threads_);
        wakeUp_.notify_all();
    }
    for (auto& thread : threads) {
        // A worker shutting down its own pool cannot join itself, so it is detached instead.
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
}

void WorkerPoolCore::wakeLocked()
{
    const std::size_t startable = startableCountLocked();
    if (startable == 0)
        return;
    auto self = std::static_pointer_cast<WorkerPoolCore>(shared_from_this());
    while (idle_ < startable && threads_.size() < static_cast<std::size_t>(width())) {
        threads_.emplace_back(&WorkerPoolCore::work, self);
        ++idle_;
    }
    wakeUp_.notify_all();
}

void WorkerPoolCore::work(std::shared_ptr<WorkerPoolCore> self)
{
    std::unique_lock lock(operationGraphMutex());
    for (;;) {
        self->wakeUp_.wait(lock, [&] { return self->stopping_ || self->startableCountLocked() > 0; });
        if (self->stopping_)
            break;
        OperationPtr operation = self->takeNextLocked();
        // idle_ drops while an operation runs, so wakeLocked counts this worker as busy.
        --self->idle_;
        self->run(std::move(operation), lock);
        ++self->idle_;
    }
    --self->idle_;
    lock.unlock();
}
