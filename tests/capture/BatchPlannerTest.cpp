/*
 * Checks planBatches and splitIntoBands with small hand-made cases and one randomized comparison.
 * planBatches takes candidates in order and puts each into the first batch whose members neither
 * overlap it nor are its ancestors or descendants by the given parent function, opening a new
 * batch otherwise. A candidate marked alone gets a batch that no later candidate may join.
 * splitIntoBands breaks one batch's members into bands down the page, at long empty stretches and,
 * with a fourth argument, at a limit on a band's area.
 */
#include "capture/BatchPlanner.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

// Elements 0..9 under a tree where 1 and 2 are children of 0, 3 of 1.
int parentOf(int element)
{
    // Elements with no entry are roots; -1 means no parent.
    const std::map<int, int> parents = {{1, 0}, {2, 0}, {3, 1}};
    const auto p = parents.find(element);
    return p == parents.end() ? -1 : p->second;
}

// Members are indexes into the candidates vector, not element ids, so the cases compare by
// position.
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
    // In overlapOpensABatch, (5,5,10,10) overlaps (0,0,10,10) and opens batch 1, and the far third
    // candidate joins batch 0. Rectangles meeting only at x = 10 do not count as overlapping. In
    // the tree, 0 is above 1, 2 and 3, and 1 is above 3, so only the siblings 1 and 2 may share.
    for (const auto& c : cases) EXPECT_EQ(membersOf(planBatches(c.candidates, parentOf)), c.expected) << c.name;
}

TEST(BatchPlanner, BatchAreaIsTheUnionOfItsMembers)
{
    const auto batches = planBatches({{5, {0, 0, 10, 10}}, {6, {30, 40, 10, 10}}}, parentOf);
    ASSERT_EQ(batches.size(), 1u);
    // The area is the bounding box of both members: x from 0 to 40, y from 0 to 50.
    EXPECT_EQ(batches[0].area, (Rect{0, 0, 40, 50}));
}

TEST(BatchPlanner, LongEmptyStretchesSplitIntoBands)
{
    const std::vector<BatchCandidate> candidates = {
        {5, {0, 0, 100, 10}}, {6, {0, 5000, 100, 10}}, {7, {0, 15, 100, 10}}, {8, {0, 5020, 50, 10}}};
    // The area is left empty; the bands' areas come from the members' extents.
    Batch batch{{0, 1, 2, 3}, {}};
    // Members 0 and 2 cover y 0..25 and members 1 and 3 cover y 5000..5030; a third argument of
    // 100 000 splits them at the gap, while 1 000 000 keeps one band from 0 to 5030.
    const auto far = splitIntoBands(batch, candidates, 100 * 1000);
    ASSERT_EQ(far.size(), 2u);
    EXPECT_EQ(far[0].members, (std::vector<int>{0, 2}));
    EXPECT_EQ(far[0].area, (Rect{0, 0, 100, 25}));
    EXPECT_EQ(far[1].members, (std::vector<int>{1, 3}));
    const auto cheap = splitIntoBands(batch, candidates, 100 * 10000);
    ASSERT_EQ(cheap.size(), 1u);
    EXPECT_EQ(cheap[0].area, (Rect{0, 0, 100, 5030}));
}

TEST(BatchPlanner, BandsStayWithinTheirAreaUnlessOneMemberIsLarger)
{
    // Members one under the other down a tall page, one of them larger
    // than a band may be.
    const std::vector<BatchCandidate> candidates = {
        {5, {0, 0, 100, 40}}, {6, {0, 40, 100, 40}}, {7, {0, 80, 100, 40}}, {8, {0, 120, 100, 300}}, {9, {0, 420, 100, 40}}};
    Batch batch{{0, 1, 2, 3, 4}, {}};
    // The third argument is too large to split anywhere, so only the band limit of 10 000 acts.
    // Members 0 and 1 make 100x80 = 8000, and adding member 2 would make 100x120 = 12 000, so
    // member 2 starts a band. Member 3 alone is 100x300 = 30 000, over the limit, and still gets
    // one band.
    const auto bands = splitIntoBands(batch, candidates, 1e9, 100 * 100);
    ASSERT_EQ(bands.size(), 4u);
    EXPECT_EQ(bands[0].members, (std::vector<int>{0, 1}));
    EXPECT_EQ(bands[0].area, (Rect{0, 0, 100, 80}));
    EXPECT_EQ(bands[1].members, (std::vector<int>{2}));
    EXPECT_EQ(bands[2].members, (std::vector<int>{3}));
    EXPECT_EQ(bands[2].area, (Rect{0, 120, 100, 300}));
    EXPECT_EQ(bands[3].members, (std::vector<int>{4}));
}

// The planner files members by strips and keeps ancestry in maps; on a
// random tree of crowded, overlapping elements it must choose exactly what
// checking every member of every batch would.
TEST(BatchPlanner, IndexedPlanningChoosesWhatCheckingEveryMemberWould)
{
    // A fixed seed gives the same tree and rectangles on every run.
    std::mt19937 random(7);
    const int count = 600;
    std::vector<int> parents(count, -1);
    // Each element's parent comes before it, so the parents form one tree rooted at 0.
    for (int e = 1; e < count; ++e) parents[e] = int(random() % unsigned(e));
    const auto parentOfRandom = [&](int e) { return e >= 0 && e < count ? parents[e] : -1; };
    // Two elements are related when one lies on the other's chain of ancestors.
    const auto related = [&](int a, int b) {
        for (int x = parentOfRandom(a); x >= 0; x = parentOfRandom(x))
            if (x == b) return true;
        for (int x = parentOfRandom(b); x >= 0; x = parentOfRandom(x))
            if (x == a) return true;
        return false;
    };
    std::vector<BatchCandidate> candidates;
    for (int e = 0; e < count; ++e) {
        // The y offset of a half keeps the extents from all lying on whole numbers.
        const Rect extent{double(random() % 900), double(random() % 5000) + 0.5, double(1 + random() % 300), double(1 + random() % 400)};
        // About one candidate in 40 is marked alone.
        candidates.push_back({e, extent, random() % 40 == 0});
    }
    std::vector<std::vector<int>> expected;
    std::vector<Rect> areas;
    std::vector<bool> closed;
    for (int i = 0; i < count; ++i) {
        int target = -1;
        // The reference plan takes the first batch, in order, that is open and whose every member
        // is unrelated to the candidate and disjoint from it; an alone candidate skips the search.
        for (int b = 0; b < int(expected.size()) && target < 0 && !candidates[i].alone; ++b) {
            bool fits = !closed[b];
            for (int m : expected[b])
                fits = fits && !related(candidates[m].element, candidates[i].element) &&
                       candidates[m].extent.intersected(candidates[i].extent).isEmpty();
            if (fits) target = b;
        }
        if (target < 0) {
            expected.push_back({});
            areas.push_back({});
            // A batch opened by an alone candidate stays closed to every later one.
            closed.push_back(candidates[i].alone);
            target = int(expected.size()) - 1;
        }
        expected[target].push_back(i);
        areas[target] = areas[target].united(candidates[i].extent);
    }
    const auto batches = planBatches(candidates, parentOfRandom);
    EXPECT_EQ(membersOf(batches), expected);
    // Areas are compared only for as many batches as both plans have, so a difference in count
    // fails just the member check above.
    for (std::size_t b = 0; b < batches.size() && b < areas.size(); ++b) EXPECT_EQ(batches[b].area, areas[b]);
}

} // namespace
