#pragma once

#include "jobs/QueueRunner.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

// Runs a queue's operations on up to `width` worker threads of its own,
// started as work arrives and kept until the queue shuts down.
class WorkerPool final : public QueueRunner {
public:
    using QueueRunner::QueueRunner;
    ~WorkerPool() override;

    // Joins the workers; a worker that shuts down its own queue (the last
    // reference to the queue's owner went away inside one of its operations)
    // is detached instead and leaves once its operation has returned.
    void shutdown() override;

private:
    void wake(const Scheduler::Lock& held) override;
    static void work(std::shared_ptr<WorkerPool> self);

    // Guarded by the scheduler's lock.
    std::vector<std::thread> threads_;
    // Workers waiting for an operation, or started and not yet waiting.
    std::size_t idle_ = 0;
    std::condition_variable wakeUp_;
};
