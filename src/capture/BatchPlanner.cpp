/*
 * Groups candidate elements into batches that one screenshot can render, and splits a batch into
 * vertical bands. planBatches places each candidate, in order, into the first open batch that
 * holds none of its ancestors or descendants and whose extents it does not overlap. It tracks
 * these through batchOf, batchesBelow and a StripIndex kept for each batch. splitIntoBands sorts a
 * batch's members by top edge and grows the last band while the gap and area limits allow.
 */
#include "capture/BatchPlanner.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace {

bool meets(const Rect& a, const Rect& b)
{
    // The comparisons are strict, so rectangles that only share an edge, such as x from 0 to 10
    // and from 10 to 20, do not meet.
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

// The members' extents of one batch, filed by the horizontal strips of the
// page they cross, so that a question about one rectangle only looks at
// the members near it.
class StripIndex {
public:
    static constexpr double kStrip = 128;

    bool meetsAny(const Rect& r, const std::vector<BatchCandidate>& all) const
    {
        // A member spanning several strips is filed in each of them, so it may be tested more than
        // once.
        for (long s = first(r); s <= last(r); ++s) {
            const auto strip = strips_.find(s);
            if (strip == strips_.end()) continue;
            for (int m : strip->second)
                if (meets(all[m].extent, r)) return true;
        }
        return false;
    }

    void add(int member, const Rect& r)
    {
        for (long s = first(r); s <= last(r); ++s) strips_[s].push_back(member);
    }

private:
    static long first(const Rect& r) { return long(std::floor(r.y / kStrip)); }
    // Subtracting 1e-9 keeps a bottom that lies exactly on a boundary out of the next strip: y 0
    // with height 128 uses strip 0 alone. The max keeps a zero-height rect in its own strip.
    static long last(const Rect& r) { return long(std::floor(std::max(r.y, r.bottom() - 1e-9) / kStrip)); }

    std::unordered_map<long, std::vector<int>> strips_;
};

struct OpenBatch {
    Batch batch;
    bool closed = false; // a batch of one element that is rendered alone
    StripIndex extents;
};

} // namespace

std::vector<Batch> planBatches(const std::vector<BatchCandidate>& candidates, const ParentOf& parentOf)
{
    std::vector<OpenBatch> open;
    // The batch each placed element is in, and for each element the batches
    // that hold one of its descendants.
    std::unordered_map<int, int> batchOf;
    std::unordered_map<int, std::unordered_set<int>> batchesBelow;
    std::vector<int> chain;
    std::unordered_set<int> excluded;
    for (int i = 0; i < int(candidates.size()); ++i) {
        const BatchCandidate& c = candidates[i];
        chain.clear();
        // The chain holds every ancestor, nearest first, up to the root.
        for (int a = parentOf(c.element); a >= 0; a = parentOf(a)) chain.push_back(a);

        int target = -1;
        if (!c.alone) {
            excluded.clear();
            // Batches holding an already placed ancestor are excluded, and so are batches holding
            // an already placed descendant, found through batchesBelow.
            for (int a : chain)
                if (const auto b = batchOf.find(a); b != batchOf.end()) excluded.insert(b->second);
            if (const auto below = batchesBelow.find(c.element); below != batchesBelow.end())
                excluded.insert(below->second.begin(), below->second.end());
            // Candidates that must be rendered alone skip this search and always open a batch of
            // their own.
            for (int b = 0; b < int(open.size()) && target < 0; ++b) {
                if (open[b].closed || excluded.count(b) || open[b].extents.meetsAny(c.extent, candidates)) continue;
                target = b;
            }
        }
        if (target < 0) {
            // A batch opened for a candidate that must be alone is closed, so no later candidate
            // joins it.
            open.push_back({Batch{{}, {}}, c.alone, {}});
            target = int(open.size()) - 1;
        }
        OpenBatch& batch = open[target];
        batch.batch.members.push_back(i);
        batch.batch.area = batch.batch.area.united(c.extent);
        batch.extents.add(i, c.extent);
        batchOf[c.element] = target;
        // Filing the batch under every ancestor lets an ancestor placed later find it excluded.
        for (int a : chain) batchesBelow[a].insert(target);
    }
    std::vector<Batch> batches;
    batches.reserve(open.size());
    for (OpenBatch& b : open) batches.push_back(std::move(b.batch));
    return batches;
}

std::vector<Band> splitIntoBands(const Batch& batch, const std::vector<BatchCandidate>& candidates, double maxEmptyArea,
                                 double maxBandArea)
{
    std::vector<int> order = batch.members;
    std::sort(order.begin(), order.end(), [&](int a, int b) { return candidates[a].extent.y < candidates[b].extent.y; });
    std::vector<Band> bands;
    for (int m : order) {
        const Rect& e = candidates[m].extent;
        if (!bands.empty()) {
            Band& last = bands.back();
            // The gap is zero or negative when the member overlaps the band vertically, and then
            // it always joins, area limit permitting.
            const double gap = e.y - last.area.bottom();
            const double width = std::max(last.area.right(), e.right()) - std::min(last.area.x, e.x);
            const Rect grown = last.area.united(e);
            const bool fits = grown.width * grown.height <= maxBandArea;
            // The empty area is the gap times the combined width: with maxEmptyArea 2e6, a gap of
            // 1000 rows across 2500 pixels costs 2.5e6 and starts a new band.
            if (fits && (gap <= 0 || gap * width <= maxEmptyArea)) {
                last.area = grown;
                last.members.push_back(m);
                continue;
            }
        }
        // A new band starts from one member's extent whatever its size, which is how a single
        // large member exceeds maxBandArea.
        bands.push_back({e, {m}});
    }
    return bands;
}
