#pragma once

#include "model/Geometry.h"

#include <functional>
#include <limits>
#include <vector>

// Groups elements that can be rendered by one screenshot: no two members of
// a batch are ancestor and descendant of each other, and no two members'
// painted extents meet, so showing all of them at once gives each its own
// pixels. Elements that must be rendered alone get a batch of their own.

struct BatchCandidate {
    int element = -1; // page-side handle
    Rect extent;      // where it paints, in whole page pixels
    bool alone = false;
};

struct Batch {
    std::vector<int> members; // positions in the candidate list, ascending
    Rect area;                // union of the members' extents
};

// The parent of an element (page-side handles), or -1 for the root.
using ParentOf = std::function<int(int element)>;

// First fit in candidate order: each candidate joins the first batch it is
// compatible with, or opens a new one. Batches come out ordered by their
// first member. Each candidate costs its ancestor chain and the members
// near its extent, never a pass over every member of every batch.
std::vector<Batch> planBatches(const std::vector<BatchCandidate>& candidates, const ParentOf& parentOf);

// Splits a batch's area into bands that skip empty stretches: members
// whose extents lie apart vertically are rendered by separate screenshots
// when the empty area between them (width x gap) exceeds maxEmptyArea.
// A band grows past maxBandArea only for a single member that is larger,
// which bounds the memory a band's rendering takes on very tall pages.
// Each band lists its members; a member is in exactly one band.
struct Band {
    Rect area;
    std::vector<int> members;
};
std::vector<Band> splitIntoBands(const Batch& batch, const std::vector<BatchCandidate>& candidates, double maxEmptyArea,
                                 double maxBandArea = std::numeric_limits<double>::infinity());
