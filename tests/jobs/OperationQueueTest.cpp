/*
 * Runs OperationQueue against the Waiting helpers. Operations record what they do in a shared
 * Journal. Flag and Rendezvous make threads meet, so order and concurrency are shown by events
 * rather than by timing. The tests cover dependency order, a dependency added after queueing,
 * cancellation before and during a run, parallel runs, suspension, destroying a queue that holds
 * pending and running work, a queue destroyed through its own operation's closure, and refusal to
 * queue one operation twice. Each test waits with waitUntilAllOperationsAreFinished or a Flag
 * before it reads the journal or the operation states.
 */
#include "model/Assert.h"
#include "jobs/OperationQueue.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Builds an unqueued operation that appends `name` to the journal. The journal's shared_ptr is
// captured by value, so the closure keeps the journal alive for as long as it exists.
OperationPtr logging(const std::shared_ptr<Journal>& journal, std::string name)
{
    return Operation::create([journal, name] { journal->add(name); });
}

TEST(OperationQueue, RunsAnOperationOnlyAfterAllItsDependencies)
{
    auto journal = std::make_shared<Journal>();
    OperationQueue queue;
    // A diamond added bottom first: d needs b and c, both need a.
    auto a = logging(journal, "a");
    auto b = logging(journal, "b");
    auto c = logging(journal, "c");
    auto d = logging(journal, "d");
    d->addDependency(b);
    d->addDependency(c);
    b->addDependency(a);
    c->addDependency(a);
    // The dependents are added before their dependencies, so readiness must come from the
    // dependency graph, not from insertion order. b and c may run in either order, which is why
    // only the first and last entries are asserted.
    for (const auto& operation : {d, c, b, a})
        queue.addOperation(operation);
    queue.waitUntilAllOperationsAreFinished();

    const auto order = journal->entries();
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order.front(), "a");
    EXPECT_EQ(order.back(), "d");
    // Finishing normally must not set the cancelled state.
    for (const auto& operation : {a, b, c, d}) {
        EXPECT_TRUE(operation->isFinished());
        EXPECT_FALSE(operation->isCancelled());
    }
}

TEST(OperationQueue, AQueuedOperationWaitsForADependencyAddedAfterwards)
{
    auto journal = std::make_shared<Journal>();
    auto sentinelRan = std::make_shared<Flag>();
    // Suspended with width 1: nothing starts until setSuspended(false), and after that only one
    // operation runs at a time, in the order they became ready.
    OperationQueue queue(OperationQueue::Start::Suspended, 1);
    auto operation = queue.addOperation([journal] { journal->add("operation"); });
    // With no dependencies, a queued operation is ready even while its queue is suspended.
    ASSERT_TRUE(operation->isReady());
    auto dependency = logging(journal, "dependency");
    // The dependency is not queued anywhere yet, and adding it must take `operation` out of the
    // ready state.
    operation->addDependency(dependency);
    EXPECT_FALSE(operation->isReady());
    // One operation at a time: had `operation` stayed ready, it would have
    // started before this one.
    queue.addOperation([journal, sentinelRan] {
        journal->add("sentinel");
        sentinelRan->raise();
    });
    queue.setSuspended(false);
    ASSERT_TRUE(sentinelRan->wait());
    // After the sentinel has run, `operation` has still not started, because its dependency has
    // not run.
    EXPECT_FALSE(operation->isExecuting() || operation->isFinished());

    // Queuing the dependency lets it run, which then releases `operation`; this gives the
    // sentinel, dependency, operation order.
    queue.addOperation(dependency);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(journal->entries(), (std::vector<std::string>{"sentinel", "dependency", "operation"}));
}

// Where an operation is when it is cancelled; in every case it has not
// started, so it must never run, be finished at once and free its dependents.
enum class Pending { NotQueued, WaitingForDependency, OnSuspendedQueue };

// One row for each place the victim can be. The name becomes the suffix of the test name.
struct CancelCase {
    const char* name;
    Pending where;
};

// gtest finds PrintTo by argument-dependent lookup and uses it to print a row by name in failure
// messages.
void PrintTo(const CancelCase& row, std::ostream* out)
{
    *out << row.name;
}

class CancelPending : public testing::TestWithParam<CancelCase> {};

TEST_P(CancelPending, NeverRunsFinishesAtOnceAndReleasesDependents)
{
    auto journal = std::make_shared<Journal>();
    OperationQueue running;
    OperationQueue suspended(OperationQueue::Start::Suspended);
    auto blocker = Operation::create([] {});
    auto victim = logging(journal, "victim");
    auto dependent = logging(journal, "dependent");
    dependent->addDependency(victim);

    // In WaitingForDependency, blocker is never queued, so the victim could never become ready by
    // itself.
    switch (GetParam().where) {
    case Pending::NotQueued:
        break;
    case Pending::WaitingForDependency:
        victim->addDependency(blocker);
        running.addOperation(victim);
        break;
    case Pending::OnSuspendedQueue:
        suspended.addOperation(victim);
        break;
    }
    // In every case dependent waits on victim, so it can start only once the cancellation finishes
    // the victim.
    running.addOperation(dependent);
    EXPECT_FALSE(victim->isFinished());

    victim->cancel();
    EXPECT_TRUE(victim->isCancelled());
    ASSERT_TRUE(victim->isFinished());
    // In the OnSuspendedQueue case, cancelling takes the victim off the suspended queue without
    // resuming it. In the other cases the count is zero anyway.
    EXPECT_EQ(suspended.operationCount(), 0u);

    running.waitUntilAllOperationsAreFinished();
    // Only dependent ran. A cancelled dependency releases its dependents without cancelling them.
    EXPECT_EQ(journal->entries(), std::vector<std::string>{"dependent"});
    EXPECT_FALSE(dependent->isCancelled());
}

INSTANTIATE_TEST_SUITE_P(Jobs, CancelPending,
                         testing::Values(CancelCase{"NotQueued", Pending::NotQueued},
                                         CancelCase{"WaitingForDependency", Pending::WaitingForDependency},
                                         CancelCase{"OnSuspendedQueue", Pending::OnSuspendedQueue}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OperationQueue, CancellingARunningOperationOnlyMarksIt)
{
    auto journal = std::make_shared<Journal>();
    // The operation and the test thread each arrive once. This proves the body is running at the
    // moment cancel is called.
    auto started = std::make_shared<Rendezvous>(2);
    auto resume = std::make_shared<Rendezvous>(2);
    OperationQueue queue;
    auto running = Operation::create([=] {
        started->arriveAndWait();
        resume->arriveAndWait();
        journal->add("ran to its end");
    });
    auto after = logging(journal, "after");
    after->addDependency(running);
    queue.addOperation(running);
    queue.addOperation(after);

    // Returns once the operation is inside its body, so it is executing when it gets cancelled.
    ASSERT_TRUE(started->arriveAndWait());
    running->cancel();
    EXPECT_TRUE(running->isCancelled());
    EXPECT_TRUE(running->isExecuting());
    // after stays blocked: a running operation finishes only when its body returns, cancelled or
    // not.
    EXPECT_FALSE(after->isFinished());
    // Lets the body go on; it then logs even though it was cancelled.
    ASSERT_TRUE(resume->arriveAndWait());

    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(journal->entries(), (std::vector<std::string>{"ran to its end", "after"}));
}

TEST(OperationQueue, RunsOperationsInParallel)
{
    // Needs at least two operations running at once. With width 1, the rendezvous below would
    // reach its limit and `met` would stay below 2.
    EXPECT_GE(OperationQueue::defaultWidth(), 2);
    OperationQueue queue;
    auto meeting = std::make_shared<Rendezvous>(2);
    std::atomic<int> met{0};
    // Each operation adds 1 only if its partner arrived within the limit, so a total of 2 proves
    // both ran at the same time.
    for (int i = 0; i < 2; ++i)
        queue.addOperation([meeting, &met] { met += meeting->arriveAndWait() ? 1 : 0; });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(met.load(), 2);
}

TEST(OperationQueue, SuspendedQueueKeepsItsOperationsUntilResumed)
{
    auto journal = std::make_shared<Journal>();
    OperationQueue queue(OperationQueue::Start::Suspended);
    std::vector<OperationPtr> operations;
    for (int i = 0; i < 3; ++i)
        operations.push_back(queue.addOperation([journal] { journal->add("ran"); }));
    EXPECT_TRUE(queue.isSuspended());
    EXPECT_EQ(queue.operationCount(), 3u);
    // Suspension holds ready operations back; it does not make them unready.
    for (const auto& operation : operations)
        EXPECT_TRUE(operation->isReady());

    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(journal->entries().size(), 3u);
}

TEST(OperationQueue, DestroyingAQueueCancelsPendingWorkAndWaitsForRunningWork)
{
    auto journal = std::make_shared<Journal>();
    auto started = std::make_shared<Rendezvous>(2);
    auto gate = std::make_shared<Rendezvous>(2);
    OperationQueue other;
    // Width 1: while `running` is blocked in its body, `pending` cannot start, so it is still
    // pending when the queue is destroyed.
    auto queue = std::make_unique<OperationQueue>(OperationQueue::Start::Running, 1);

    auto running = Operation::create([=] {
        started->arriveAndWait();
        journal->add(gate->arriveAndWait() ? "running op saw the gate open" : "gate never opened");
    });
    auto pending = logging(journal, "pending op ran");
    // Runs only once `pending` is cancelled by the destruction, and only then
    // lets the running operation end: the destructor must wait for it.
    auto opener = Operation::create([=] { gate->arriveAndWait(); });
    opener->addDependency(pending);
    queue->addOperation(running);
    queue->addOperation(pending);
    // opener sits on another queue so that it can run while this queue's destructor is blocked.
    other.addOperation(opener);

    // Makes sure `running` has started before the destruction, so the two operations are in the
    // running and pending states the test needs.
    ASSERT_TRUE(started->arriveAndWait());
    // The destructor cancels `pending`, which frees opener to open the gate. `running` then ends,
    // and only after that may the destructor return. If pending were not cancelled first,
    // `running` would sit at the gate until its limit ran out.
    queue.reset();

    EXPECT_TRUE(running->isFinished());
    EXPECT_FALSE(running->isCancelled());
    EXPECT_TRUE(pending->isFinished());
    EXPECT_TRUE(pending->isCancelled());
    other.waitUntilAllOperationsAreFinished();
    // `pending` never ran, and `running` saw the gate open rather than reaching its limit.
    EXPECT_EQ(journal->entries(), std::vector<std::string>{"running op saw the gate open"});
}

TEST(OperationQueue, DestroyingASuspendedQueueCancelsEverything)
{
    auto journal = std::make_shared<Journal>();
    OperationQueue other;
    auto queue = std::make_unique<OperationQueue>(OperationQueue::Start::Suspended);
    auto waiter = logging(journal, "waiter");
    std::vector<OperationPtr> operations;
    // waiter depends on all fifty operations, so it can run only after the destruction has
    // finished every one of them.
    for (int i = 0; i < 50; ++i) {
        operations.push_back(queue->addOperation([journal] { journal->add("ran"); }));
        waiter->addDependency(operations.back());
    }
    other.addOperation(waiter);
    // Destroying the suspended queue cancels every operation without running any, and that
    // releases waiter on the other queue.
    queue.reset();

    other.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(journal->entries(), std::vector<std::string>{"waiter"});
    for (const auto& operation : operations)
        EXPECT_TRUE(operation->isCancelled() && operation->isFinished());
}

// Holds a queue and raises a flag once the queue is gone (members die in
// reverse order, so the queue goes first).
struct QueueOwner {
    // Stores the flag that Raiser raises when the owner is destroyed.
    explicit QueueOwner(std::shared_ptr<Flag> gone) : raiser{std::move(gone)} {}
    struct Raiser {
        std::shared_ptr<Flag> flag;
        ~Raiser() { flag->raise(); }
    } raiser;
    OperationQueue queue;
};

TEST(OperationQueue, AQueueMayBeDestroyedByItsOwnOperation)
{
    auto gone = std::make_shared<Flag>();
    auto owner = std::make_shared<QueueOwner>(gone);
    // The operation's closure holds the last reference to the queue's owner.
    owner->queue.addOperation([owner] {});
    // Drops the test's reference, so the owner and its queue now live only as long as the
    // operation's closure.
    owner.reset();
    // The flag is raised only after the queue's destructor has returned; if that never happens,
    // the wait reaches its limit instead of hanging.
    EXPECT_TRUE(gone->wait());
}

// Cancelling releases the closure, here the last reference to the owner of
// the operation's own queue; the queue's destruction then needs the lock
// that the cancellation took.
TEST(OperationQueue, CancellingAnOperationMayReleaseTheLastReferenceToItsQueue)
{
    auto gone = std::make_shared<Flag>();
    auto owner = std::make_shared<QueueOwner>(gone);
    // Suspended, so the operation stays queued and its closure, with the owner inside it, stays
    // alive until cancel.
    owner->queue.setSuspended(true);
    auto operation = owner->queue.addOperation([owner] {});
    owner.reset();
    // The closure still holds the owner.
    EXPECT_FALSE(gone->isRaised());
    operation->cancel();
    // The whole destruction of the owner and its queue happens inside cancel, before cancel
    // returns.
    EXPECT_TRUE(gone->isRaised());
    EXPECT_TRUE(operation->isCancelled() && operation->isFinished());
}

TEST(OperationQueue, RefusesAnOperationThatIsAlreadyQueued)
{
    OperationQueue first(OperationQueue::Start::Suspended);
    OperationQueue second(OperationQueue::Start::Suspended);
    auto operation = Operation::create([] {});
    first.addOperation(operation);
    // A second queue and the same queue both refuse an operation that is already queued.
    EXPECT_THROW(second.addOperation(operation), InternalInconsistency);
    EXPECT_THROW(first.addOperation(operation), InternalInconsistency);
}

} // namespace
