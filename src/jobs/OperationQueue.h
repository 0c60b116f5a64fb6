#pragma once

#include "jobs/Operation.h"

#include <cstddef>
#include <memory>

class QueueRunner;

// Runs operations once their dependencies are finished.
//
// A queue made with the constructor is concurrent: up to `width` operations
// run at once, each on a worker thread of the queue. mainQueue() is the one
// serial queue whose operations run on the Qt main thread, one per pass of
// the event loop, in the order they became ready (for operations without
// dependencies: the order they were added). It needs a QCoreApplication (or
// QApplication) and a running event loop.
//
// Destroying a queue cancels the operations that have not started and waits
// for the running ones; a queue may be destroyed from inside one of its own
// operations.
class OperationQueue {
public:
    enum class Start { Running, Suspended };

    explicit OperationQueue(Start start = Start::Running, int width = defaultWidth());
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    static OperationQueue& mainQueue();
    // The number of cores, at least two.
    static int defaultWidth();

    void addOperation(OperationPtr operation);
    // Wraps `work` in an operation, adds it and returns it.
    OperationPtr addOperation(Operation::Work work);

    // A suspended queue starts no operation; running ones go on.
    void setSuspended(bool suspended);
    bool isSuspended() const;
    int maxConcurrentOperationCount() const;
    // Operations added and not yet finished (waiting, ready or running).
    std::size_t operationCount() const;
    // Blocks until operationCount() is 0. Not for the main queue on the main
    // thread, nor for a queue from inside its own operations.
    void waitUntilAllOperationsAreFinished();

    bool isMainQueue() const;

private:
    struct MainKey {};
    explicit OperationQueue(MainKey);

    std::shared_ptr<QueueRunner> runner_;
    bool main_ = false;
};
