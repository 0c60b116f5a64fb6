/*
 * Tests JobGroup, which runs Operations on its own default queue or on the main queue and then
 * calls exactly one of its success or fail handlers, followed by cleanup. Each test registers
 * operations and handlers, calls start, drops its own shared_ptr, and waits on the flag that
 * ObservedJob raises in its destructor. This proves the job keeps itself alive until its finish
 * step has run. The checks cover which handler ran, the order, the thread, the cancellation state
 * of each operation, and how operations registered from running operations or from other threads
 * hold back the finish.
 */
#include "model/Error.h"
#include "jobs/OperationQueue.h"
#include "Waiting.h"
#include "jobs/JobGroup.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A job that says when it is gone. The tests let go of their jobs right after
// start(), so this also shows that a queued finish step keeps its job alive
// exactly until the handlers have run.
class ObservedJob : public JobGroup {
public:
    explicit ObservedJob(std::shared_ptr<Flag> gone) : gone_(std::move(gone)) {}
    // Raising the flag from the destructor lets a test wait for the exact moment the last
    // reference goes.
    ~ObservedJob() override { gone_->raise(); }

private:
    std::shared_ptr<Flag> gone_;
};

// Records the handler's name; a call on the main thread shows up as a
// different entry.
JobGroup::Handler recorder(const std::shared_ptr<Journal>& journal, std::string name)
{
    // The closure holds its own copies of the journal pointer and the name. Expected lists without
    // the main-thread suffix therefore assert that the handler ran off the main thread.
    return [journal, name] { journal->add(onMainThread() ? name + " on the main thread" : name); };
}

bool isOperationEntry(const std::string& entry)
{
    // rfind from position 0 only matches at the start, so this is a prefix test.
    return entry.rfind("operation", 0) == 0;
}

enum class Twist { None, SetErrorBeforeStart, CancelOneOperation, CancelJob };
// Bit flags, combined with | in the rows and tested with & before each handler is installed.
enum HandlerSet { Success = 1, Fail = 2, Cleanup = 4 };

struct EndCase {
    const char* name;
    int ownOperations;  // registered on the job's own queue
    int mainOperations; // registered on the main queue
    Twist twist;
    int handlers;
    std::vector<std::string> expectedCalls;
};

void PrintTo(const EndCase& row, std::ostream* out)
{
    *out << row.name;
}

class JobEnd : public testing::TestWithParam<EndCase> {};

TEST_P(JobEnd, CallsTheChosenHandlerThenCleanUpOnceOffTheMainThread)
{
    const EndCase& row = GetParam();
    // The first ownOperations indices go on the job's default queue, and the rest on the main
    // queue.
    const int total = row.ownOperations + row.mainOperations;
    auto journal = std::make_shared<Journal>();
    auto gone = std::make_shared<Flag>();
    auto operationsDone = std::make_shared<Flag>();
    // Counts down once per operation; the decrement that reaches zero raises operationsDone.
    auto remaining = std::make_shared<std::atomic<int>>(total);
    auto job = std::make_shared<ObservedJob>(gone);

    std::vector<OperationPtr> operations;
    for (int i = 0; i < total; ++i) {
        operations.push_back(Operation::create([=] {
            journal->add("operation");
            if (--*remaining == 0)
                operationsDone->raise();
        }));
        job->operation(operations.back(), i < row.ownOperations ? job->defaultQueue() : OperationQueue::mainQueue());
    }
    // Each twist is applied after the operations are registered but before the handlers are
    // installed and start is called.
    switch (row.twist) {
    case Twist::None:
        break;
    case Twist::SetErrorBeforeStart:
        job->setError(Error::tessary(Error::PageRefusedCapture, QStringLiteral("refused")));
        break;
    case Twist::CancelOneOperation:
        operations.front()->cancel();
        break;
    case Twist::CancelJob:
        job->cancel();
        break;
    }
    if (row.handlers & Success)
        job->onSuccess(recorder(journal, "success"));
    if (row.handlers & Fail)
        job->onFail(recorder(journal, "fail"));
    if (row.handlers & Cleanup)
        job->onCleanup(recorder(journal, "cleanup"));
    job->start();
    // With operations but no handlers and no twist, the test waits for every operation before
    // dropping the job, so the ran count below is complete.
    if (row.handlers == 0 && row.twist == Twist::None && total > 0) {
        ASSERT_TRUE(operationsDone->wait());
    }
    job.reset();
    // Blocks until the job's destructor has run, which follows its finish step.
    ASSERT_TRUE(gone->wait());

    const auto entries = journal->entries();
    // Only handler entries are kept, and they must match the row's expected list exactly, in
    // order.
    std::vector<std::string> calls;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(calls),
                 [](const std::string& entry) { return !isOperationEntry(entry); });
    EXPECT_EQ(calls, row.expectedCalls);

    const auto ran = std::count_if(entries.begin(), entries.end(), isOperationEntry);
    const auto cancelled = std::count_if(operations.begin(), operations.end(),
                                         [](const OperationPtr& operation) { return operation->isCancelled(); });
    // A job error or a job cancel must cancel every operation without running any of them;
    // cancelling one operation runs all the others.
    switch (row.twist) {
    case Twist::None:
        EXPECT_EQ(ran, total);
        EXPECT_EQ(cancelled, 0);
        break;
    case Twist::CancelOneOperation:
        EXPECT_EQ(ran, total - 1);
        EXPECT_EQ(cancelled, 1);
        break;
    case Twist::SetErrorBeforeStart:
    case Twist::CancelJob:
        EXPECT_EQ(ran, 0);
        EXPECT_EQ(cancelled, total);
        break;
    }
    // Every operation that ran did so before the first handler.
    const auto firstCall = std::find_if_not(entries.begin(), entries.end(), isOperationEntry);
    // From the first handler entry onward, no operation entry may appear.
    EXPECT_TRUE(std::none_of(firstCall, entries.end(), isOperationEntry));
    // Cancelled operations must count as finished too.
    for (const auto& operation : operations)
        EXPECT_TRUE(operation->isFinished());
}

const std::vector<std::string> successThenCleanup{"success", "cleanup"};
const std::vector<std::string> failThenCleanup{"fail", "cleanup"};

// With no operations, success is chosen even when a fail handler is installed. A failure without a
// fail handler still runs cleanup alone. Cancelling a single operation is enough to make the job
// fail.
INSTANTIATE_TEST_SUITE_P(
    Jobs, JobEnd,
    testing::Values(
        EndCase{"NoOperationsSuccessAndCleanup", 0, 0, Twist::None, Success | Cleanup, successThenCleanup},
        EndCase{"NoOperationsAllHandlers", 0, 0, Twist::None, Success | Fail | Cleanup, successThenCleanup},
        EndCase{"OperationsOnBothQueues", 4, 4, Twist::None, Success | Fail | Cleanup, successThenCleanup},
        EndCase{"SuccessHandlerAlone", 2, 2, Twist::None, Success, {"success"}},
        EndCase{"StartedWithoutHandlers", 2, 2, Twist::None, 0, {}},
        EndCase{"SetErrorCancelsPendingOperations", 3, 3, Twist::SetErrorBeforeStart, Success | Fail | Cleanup,
                failThenCleanup},
        EndCase{"SetErrorWithoutOperations", 0, 0, Twist::SetErrorBeforeStart, Success | Fail | Cleanup,
                failThenCleanup},
        EndCase{"FailureWithoutFailHandler", 2, 1, Twist::SetErrorBeforeStart, Success | Cleanup, {"cleanup"}},
        EndCase{"CancelledOperationOnOwnQueue", 3, 0, Twist::CancelOneOperation, Success | Fail | Cleanup,
                failThenCleanup},
        EndCase{"CancelledOperationOnMainQueue", 0, 3, Twist::CancelOneOperation, Success | Fail | Cleanup,
                failThenCleanup},
        EndCase{"CancelledJob", 2, 2, Twist::CancelJob, Success | Fail | Cleanup, failThenCleanup}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JobGroup, InstallingAHandlerAgainReplacesItAndQueuesTheFinishStepOnce)
{
    auto journal = std::make_shared<Journal>();
    auto gone = std::make_shared<Flag>();
    auto job = std::make_shared<ObservedJob>(gone);
    for (const char* round : {"first", "second"}) {
        job->onSuccess(recorder(journal, std::string(round) + " success"));
        job->onFail(recorder(journal, std::string(round) + " fail"));
        job->onCleanup(recorder(journal, std::string(round) + " cleanup"));
    }
    // Three handler kinds installed twice must leave exactly one queued operation on the default
    // queue, the single finish step.
    EXPECT_EQ(job->defaultQueue().operationCount(), 1u);
    job->start();
    job.reset();
    ASSERT_TRUE(gone->wait());
    // Only the second round's handlers run: each installation replaces the previous one of its
    // kind.
    EXPECT_EQ(journal->entries(), (std::vector<std::string>{"second success", "second cleanup"}));
}

// Like a capture: main-queue operations, each posting an event while it runs,
// must run on the main thread in the order registered, one per event-loop pass.
TEST(JobGroup, MainQueueOperationsRunInRegistrationOrderWithEventsBetween)
{
    constexpr int count = 30;
    auto journal = std::make_shared<Journal>();
    auto gone = std::make_shared<Flag>();
    auto job = std::make_shared<ObservedJob>(gone);
    for (int i = 0; i < count; ++i) {
        job->operation(Operation::create([=] {
                           // Entries carry the index only when the call is on the main thread, so
                           // a run off the main thread cannot match the expected list.
                           journal->add(onMainThread() ? "capture " + std::to_string(i) : "capture off main");
                           // Posts a queued call to the application object. It runs on a later
                           // event-loop pass, so its entry falls between this capture and the
                           // next.
                           QMetaObject::invokeMethod(
                               QCoreApplication::instance(), [=] { journal->add("event " + std::to_string(i)); },
                               Qt::QueuedConnection);
                       }),
                       OperationQueue::mainQueue());
    }
    job->onSuccess(recorder(journal, "success"));
    job->start();
    job.reset();
    ASSERT_TRUE(gone->wait());

    auto entries = journal->entries();
    const auto success = std::find(entries.begin(), entries.end(), "success");
    ASSERT_NE(success, entries.end());
    const auto lastCapture = std::find(entries.begin(), entries.end(), "capture " + std::to_string(count - 1));
    EXPECT_LT(lastCapture, success);
    // The success entry is removed, and entries are cut to 2*count-1; with count 30 that keeps 59
    // entries, ending at "capture 29".
    entries.erase(success);
    // The last event may still be on its way.
    entries.resize(2 * count - 1);
    std::vector<std::string> expected;
    for (int i = 0; i < count; ++i) {
        expected.push_back("capture " + std::to_string(i));
        expected.push_back("event " + std::to_string(i));
    }
    // Dropping the last "event" line matches the cut made above.
    expected.pop_back();
    EXPECT_EQ(entries, expected);
}

TEST(JobGroup, OperationsRegisteredByRunningOperationsHoldBackTheFinish)
{
    auto journal = std::make_shared<Journal>();
    auto gone = std::make_shared<Flag>();
    auto job = std::make_shared<ObservedJob>(gone);
    // A registered operation keeps the job alive while it runs.
    JobGroup* frame = job.get();
    auto note = [journal](const char* step) {
        journal->add(std::string(step) + (onMainThread() ? " on main" : " off main"));
    };
    job->operation(Operation::create([=] {
                       note("A");
                       // Registered with no queue, B goes to the job's default queue and runs off
                       // the main thread; E, registered from B, goes back to main.
                       frame->operation(Operation::create([=] {
                           note("B");
                           frame->operation(Operation::create([=] { note("E"); }), OperationQueue::mainQueue());
                       }));
                       frame->operation(Operation::create([=] {
                                            note("C");
                                            frame->operation(Operation::create([=] { note("D"); }));
                                        }),
                                        OperationQueue::mainQueue());
                   }),
                   OperationQueue::mainQueue());
    job->onSuccess(recorder(journal, "success"));
    job->onCleanup(recorder(journal, "cleanup"));
    job->start();
    job.reset();
    ASSERT_TRUE(gone->wait());

    auto entries = journal->entries();
    // Seven entries: A to E plus success and cleanup. After A, the order of the four nested
    // operations is not fixed, so they are sorted before comparing.
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries.front(), "A on main");
    EXPECT_EQ(std::vector<std::string>(entries.end() - 2, entries.end()), successThenCleanup);
    std::vector<std::string> operations(entries.begin() + 1, entries.end() - 2);
    std::sort(operations.begin(), operations.end());
    EXPECT_EQ(operations, (std::vector<std::string>{"B off main", "C on main", "D off main", "E on main"}));
}

// Two crops registered by two successive main-queue operations meet at a
// rendezvous: they can only both get there if they run at the same time.
TEST(JobGroup, OperationsOnTheOwnQueueRunInParallel)
{
    auto journal = std::make_shared<Journal>();
    auto gone = std::make_shared<Flag>();
    auto job = std::make_shared<ObservedJob>(gone);
    JobGroup* frame = job.get();
    // arriveAndWait returns true only if both parties arrived, so each entry says whether the
    // other crop ran at the same time.
    auto meeting = std::make_shared<Rendezvous>(2);
    for (int i = 0; i < 2; ++i) {
        job->operation(Operation::create([=] {
                           frame->operation(Operation::create([=] {
                               journal->add(meeting->arriveAndWait() ? "crop met the other" : "crop alone");
                           }));
                       }),
                       OperationQueue::mainQueue());
    }
    job->onSuccess(recorder(journal, "success"));
    job->start();
    job.reset();
    ASSERT_TRUE(gone->wait());
    EXPECT_EQ(journal->entries(), (std::vector<std::string>{"crop met the other", "crop met the other", "success"}));
}

// The way a capture reports a page that refuses to be captured: the error is
// set, no work is registered, and a main-queue operation starts the job once
// the caller has installed its handlers.
TEST(JobGroup, AnErrorReachesTheFailHandlerOfAJobStartedFromTheMainQueue)
{
    auto journal = std::make_shared<Journal>();
    auto gone = std::make_shared<Flag>();
    auto job = std::make_shared<ObservedJob>(gone);
    JobGroup* frame = job.get();
    job->setError(Error::tessary(Error::PageRefusedCapture, QStringLiteral("This page uses frames.")));
    // start itself runs inside a main-queue operation. The handlers installed below are therefore
    // in place before start is called on a later event-loop pass.
    job->operation(Operation::create([frame] { frame->start(); }), OperationQueue::mainQueue());
    job->onFail([journal, frame] { journal->add(frame->error()->debugDescription().toStdString()); });
    job->onCleanup(recorder(journal, "cleanup"));
    // The test lets go of the job before start has run; the queued operation alone must keep it
    // alive.
    job.reset();
    ASSERT_TRUE(gone->wait());
    // The fail handler reads the error from the job itself; its debug description is expected
    // exactly as shown.
    EXPECT_EQ(journal->entries(), (std::vector<std::string>{"Tessary 5: This page uses frames.", "cleanup"}));
}

TEST(JobGroup, AJobDroppedBeforeStartCancelsItsOwnOperations)
{
    auto journal = std::make_shared<Journal>();
    auto gone = std::make_shared<Flag>();
    auto job = std::make_shared<ObservedJob>(gone);
    std::vector<OperationPtr> operations;
    for (int i = 0; i < 3; ++i) {
        operations.push_back(Operation::create([journal] { journal->add("operation"); }));
        job->operation(operations.back());
    }
    // Dropped before start, the job is destroyed at once, so the flag is checked without waiting.
    job.reset();
    EXPECT_TRUE(gone->isRaised());
    EXPECT_TRUE(journal->entries().empty());
    // Each operation must be both cancelled and finished, and none of them ran.
    for (const auto& operation : operations)
        EXPECT_TRUE(operation->isCancelled() && operation->isFinished());
}

} // namespace
