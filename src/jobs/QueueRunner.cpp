/*
 * Builds a runner whose width must be positive, and stops it through the scheduler on shutdown.
 */
#include "jobs/QueueRunner.h"

#include "model/Assert.h"

QueueRunner::QueueRunner(int width, bool suspended)
    : width_(width), suspended_(suspended)
{
    // A width of zero or less raises InternalInconsistency before the runner can be used.
    TS_REQUIRE(width > 0);
}

void QueueRunner::shutdown()
{
    Scheduler::stop(*this);
}
