#include "capture/BatchPlanner.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Elements 0..9 under a tree where 1 and 2 are children of 0, 3 of 1.
bool related(int a, int b)
{
    const std::set<std::pair<int, int>> ancestry = {{0, 1}, {0, 2}, {0, 3}, {1, 3}};
    return ancestry.count({a, b}) || ancestry.count({b, a});
}

std::vector<std::vector<int>> membersOf(const std::vector<Batch>& batches)
{
    std::vector<std::vector<int>> out;
    for (const Batch& b : batches) out.push_back(b.members);
    return out;
}

TEST(BatchPlanner, FirstFitKeepsRelatedAndOverlappingElementsApart)
{
    const struct {
        const char* name;
        std::vector<BatchCandidate> candidates;
        std::vector<std::vector<int>> expected;
    } cases[] = {
        {"disjointStrangersShare", {{5, {0, 0, 10, 10}}, {6, {20, 0, 10, 10}}, {7, {0, 20, 10, 10}}}, {{0, 1, 2}}},
        {"overlapOpensABatch", {{5, {0, 0, 10, 10}}, {6, {5, 5, 10, 10}}, {7, {40, 0, 5, 5}}}, {{0, 2}, {1}}},
        {"touchingEdgesDoNotMeet", {{5, {0, 0, 10, 10}}, {6, {10, 0, 10, 10}}}, {{0, 1}}},
        {"ancestorsAreKeptApartEvenFarAway", {{0, {0, 0, 5, 5}}, {1, {100, 0, 5, 5}}, {2, {200, 0, 5, 5}}, {3, {300, 0, 5, 5}}},
            {{0}, {1, 2}, {3}}},
        {"aloneGetsItsOwnBatchAndTakesNoOne", {{5, {0, 0, 5, 5}}, {6, {50, 0, 5, 5}, true}, {7, {100, 0, 5, 5}}}, {{0, 2}, {1}}},
        {"laterCandidatesFillEarlierBatches", {{5, {0, 0, 10, 10}}, {6, {0, 0, 10, 10}}, {7, {0, 0, 10, 10}}, {8, {50, 0, 1, 1}}},
            {{0, 3}, {1}, {2}}},
    };
    for (const auto& c : cases) EXPECT_EQ(membersOf(planBatches(c.candidates, related)), c.expected) << c.name;
}

TEST(BatchPlanner, BatchAreaIsTheUnionOfItsMembers)
{
    const auto batches = planBatches({{5, {0, 0, 10, 10}}, {6, {30, 40, 10, 10}}}, related);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].area, (Rect{0, 0, 40, 50}));
}

TEST(BatchPlanner, LongEmptyStretchesSplitIntoBands)
{
    const std::vector<BatchCandidate> candidates = {
        {5, {0, 0, 100, 10}}, {6, {0, 5000, 100, 10}}, {7, {0, 15, 100, 10}}, {8, {0, 5020, 50, 10}}};
    Batch batch{{0, 1, 2, 3}, {}};
    const auto far = splitIntoBands(batch, candidates, 100 * 1000);
    ASSERT_EQ(far.size(), 2u);
    EXPECT_EQ(far[0].members, (std::vector<int>{0, 2}));
    EXPECT_EQ(far[0].area, (Rect{0, 0, 100, 25}));
    EXPECT_EQ(far[1].members, (std::vector<int>{1, 3}));
    const auto cheap = splitIntoBands(batch, candidates, 100 * 10000);
    ASSERT_EQ(cheap.size(), 1u);
    EXPECT_EQ(cheap[0].area, (Rect{0, 0, 100, 5030}));
}

} // namespace
