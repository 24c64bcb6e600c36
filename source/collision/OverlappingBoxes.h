// The pairs of boxes that overlap among many, found through a grid of cells on three of
// the box axes rather than by testing every pair: a box is filed under the cells its
// slabs cover, and only boxes that share a cell are tested. The cost grows with the
// number of boxes and of boxes near each other, not with the square of their number.
#pragma once

#include "MinMaxInfo.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace orv::kDOPs {

// Every pair (i, j) with j < i of boxes that Overlap, ordered by i, then j: the pairs, in
// the order, that a test of every pair finds (boxes with bounds that are not numbers
// included).
std::vector<std::pair<std::uint32_t, std::uint32_t>> OverlappingPairs(std::vector<Box const*> const& boxes);

}  // namespace orv::kDOPs
