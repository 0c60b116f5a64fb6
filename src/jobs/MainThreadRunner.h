#pragma once

#include "jobs/QueueRunner.h"

// Runs a queue's operations one after another on the Qt main thread, one per
// pass of its event loop: each operation is started by an event posted to the
// application object, and the next event is posted only when the operation
// has returned, so the events that arrived meanwhile are handled in between.
class MainThreadRunner final : public QueueRunner {
public:
    MainThreadRunner();

private:
    void wake(const Scheduler::Lock& held) override;
    void runNext();

    // Guarded by the scheduler's lock.
    bool posted_ = false;
};
