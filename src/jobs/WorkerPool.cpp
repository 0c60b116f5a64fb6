#include "jobs/WorkerPool.h"

WorkerPool::~WorkerPool()
{
    // Every worker holds a reference to its pool, so none is left running
    // here; the vector holds only joined or detached threads.
}

void WorkerPool::shutdown()
{
    std::vector<std::thread> threads;
    {
        ReleaseLater later;
        std::lock_guard lock(operationGraphMutex());
        stopping_ = true;
        cancelAllPendingLocked(later);
        threads.swap(threads_);
        wakeUp_.notify_all();
    }
    for (auto& thread : threads) {
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
}

void WorkerPool::wakeLocked()
{
    const std::size_t startable = startableCountLocked();
    if (startable == 0)
        return;
    auto self = std::static_pointer_cast<WorkerPool>(shared_from_this());
    while (idle_ < startable && threads_.size() < static_cast<std::size_t>(width())) {
        threads_.emplace_back(&WorkerPool::work, self);
        ++idle_;
    }
    wakeUp_.notify_all();
}

void WorkerPool::work(std::shared_ptr<WorkerPool> self)
{
    std::unique_lock lock(operationGraphMutex());
    for (;;) {
        self->wakeUp_.wait(lock, [&] { return self->stopping_ || self->startableCountLocked() > 0; });
        if (self->stopping_)
            break;
        OperationPtr operation = self->takeNextLocked();
        --self->idle_;
        self->run(std::move(operation), lock);
        ++self->idle_;
    }
    --self->idle_;
    lock.unlock();
}
