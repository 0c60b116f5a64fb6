#include "jobs/OperationQueue.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <memory>
#include <string>
#include <vector>

namespace {

// Each operation posts an event to the main thread while it runs; that event
// must be handled before the next operation starts.
TEST(MainQueue, RunsOperationsOnTheMainThreadOnePerEventLoopPassInOrder)
{
    constexpr int count = 6;
    auto journal = std::make_shared<Journal>();
    auto done = std::make_shared<Flag>();
    auto offMain = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < count; ++i) {
        OperationQueue::mainQueue().addOperation([=] {
            if (!onMainThread())
                ++*offMain;
            journal->add("operation " + std::to_string(i));
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [=] {
                    journal->add("event " + std::to_string(i));
                    if (i == count - 1)
                        done->raise();
                },
                Qt::QueuedConnection);
        });
    }
    ASSERT_TRUE(done->wait());

    std::vector<std::string> expected;
    for (int i = 0; i < count; ++i) {
        expected.push_back("operation " + std::to_string(i));
        expected.push_back("event " + std::to_string(i));
    }
    EXPECT_EQ(journal->entries(), expected);
    EXPECT_EQ(offMain->load(), 0);
}

// An operation whose dependency finishes after it was added becomes ready
// then, after an operation added later without dependencies.
TEST(MainQueue, StartsOperationsInTheOrderTheyBecameReady)
{
    auto journal = std::make_shared<Journal>();
    auto done = std::make_shared<Flag>();
    auto dependency = Operation::create([] {});
    auto addedFirst = Operation::create([=] { journal->add("added first, ready second"); });
    auto addedSecond = Operation::create([=] { journal->add("added second, ready first"); });
    auto last = Operation::create([=] { done->raise(); });
    addedFirst->addDependency(dependency);
    last->addDependency(addedFirst);
    last->addDependency(addedSecond);
    for (const auto& operation : {addedFirst, addedSecond, last})
        OperationQueue::mainQueue().addOperation(operation);
    // The main thread blocks here, so no main-queue operation starts before
    // both are ready.
    OperationQueue workers;
    workers.addOperation(dependency);
    workers.waitUntilAllOperationsAreFinished();

    ASSERT_TRUE(done->wait());
    EXPECT_EQ(journal->entries(),
              (std::vector<std::string>{"added second, ready first", "added first, ready second"}));
}

TEST(MainQueue, DependenciesCrossBetweenTheMainQueueAndWorkerQueues)
{
    auto journal = std::make_shared<Journal>();
    auto done = std::make_shared<Flag>();
    OperationQueue workers;
    auto note = [journal](const char* step) {
        journal->add(std::string(step) + (onMainThread() ? " on main" : " off main"));
    };
    // worker -> main -> worker -> main, each step waiting for the previous one;
    // the last main operation is added from a worker thread.
    auto first = Operation::create([=] { note("1"); });
    auto second = Operation::create([=] { note("2"); });
    auto third = Operation::create([=] {
        note("3");
        OperationQueue::mainQueue().addOperation([=] {
            note("4");
            done->raise();
        });
    });
    second->addDependency(first);
    third->addDependency(second);
    workers.addOperation(third);
    OperationQueue::mainQueue().addOperation(second);
    workers.addOperation(first);

    ASSERT_TRUE(done->wait());
    EXPECT_EQ(journal->entries(), (std::vector<std::string>{"1 off main", "2 on main", "3 off main", "4 on main"}));
}

} // namespace
