/*
 * Worker threads for one queue, all waiting on one condition variable under the scheduler's lock.
 * wake starts threads as needed and signals them. Each worker runs operations through the
 * scheduler until the queue is stopped, and shutdown stops the queue and then collects the
 * threads.
 */
#include "jobs/WorkerPool.h"

WorkerPool::~WorkerPool()
{
    // Every worker holds a reference to its pool, so none is left running
    // here; the vector holds only joined or detached threads.
}

void WorkerPool::shutdown()
{
    Scheduler::stop(*this);
    std::vector<std::thread> threads;
    {
        const Scheduler::Lock held = Scheduler::lock();
        // The threads are taken under the lock, so a later wake sees an empty list.
        threads.swap(threads_);
        wakeUp_.notify_all();
    }
    for (auto& thread : threads) {
        // A thread cannot join itself, so the worker running this shutdown is detached.
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
}

void WorkerPool::wake(const Scheduler::Lock& held)
{
    const std::size_t startable = Scheduler::startableCount(*this, held);
    if (startable == 0)
        return;
    auto self = std::static_pointer_cast<WorkerPool>(shared_from_this());
    // Threads start only until idle ones cover the startable count, and never beyond width.
    while (idle_ < startable && threads_.size() < static_cast<std::size_t>(width())) {
        threads_.emplace_back(&WorkerPool::work, self);
        ++idle_;
    }
    wakeUp_.notify_all();
}

void WorkerPool::work(std::shared_ptr<WorkerPool> self)
{
    Scheduler::Lock held = Scheduler::lock();
    for (;;) {
        self->wakeUp_.wait(held, [&] {
            return Scheduler::isStopped(*self, held) || Scheduler::startableCount(*self, held) > 0;
        });
        if (Scheduler::isStopped(*self, held))
            break;
        // A running worker is not idle, so wake may start another thread for the remaining ready
        // work.
        --self->idle_;
        Scheduler::runNext(*self, held);
        ++self->idle_;
    }
    --self->idle_;
    held.unlock();
}
