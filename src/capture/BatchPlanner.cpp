#include "capture/BatchPlanner.h"

#include <algorithm>

namespace {

bool meets(const Rect& a, const Rect& b)
{
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

struct OpenBatch {
    Batch batch;
    bool closed = false; // a batch of one element that is rendered alone
};

bool fits(const OpenBatch& open, const BatchCandidate& c, const std::vector<BatchCandidate>& all, const Relatedness& related)
{
    if (open.closed) return false;
    for (int m : open.batch.members) {
        const BatchCandidate& member = all[m];
        if (meets(member.extent, c.extent) || related(member.element, c.element)) return false;
    }
    return true;
}

} // namespace

std::vector<Batch> planBatches(const std::vector<BatchCandidate>& candidates, const Relatedness& related)
{
    std::vector<OpenBatch> open;
    for (int i = 0; i < int(candidates.size()); ++i) {
        const BatchCandidate& c = candidates[i];
        auto target = c.alone ? open.end()
                              : std::find_if(open.begin(), open.end(), [&](const OpenBatch& b) { return fits(b, c, candidates, related); });
        if (target == open.end()) {
            open.push_back({Batch{{}, {}}, c.alone});
            target = open.end() - 1;
        }
        target->batch.members.push_back(i);
        target->batch.area = target->batch.area.united(c.extent);
    }
    std::vector<Batch> batches;
    batches.reserve(open.size());
    for (OpenBatch& b : open) batches.push_back(std::move(b.batch));
    return batches;
}

std::vector<Band> splitIntoBands(const Batch& batch, const std::vector<BatchCandidate>& candidates, double maxEmptyArea)
{
    std::vector<int> order = batch.members;
    std::sort(order.begin(), order.end(), [&](int a, int b) { return candidates[a].extent.y < candidates[b].extent.y; });
    std::vector<Band> bands;
    for (int m : order) {
        const Rect& e = candidates[m].extent;
        if (!bands.empty()) {
            Band& last = bands.back();
            const double gap = e.y - last.area.bottom();
            const double width = std::max(last.area.right(), e.right()) - std::min(last.area.x, e.x);
            if (gap <= 0 || gap * width <= maxEmptyArea) {
                last.area = last.area.united(e);
                last.members.push_back(m);
                continue;
            }
        }
        bands.push_back({e, {m}});
    }
    return bands;
}
