// The clash report of a C-alpha model: one line per pair of C-alpha atoms that
// overlap, clash severely, clash, or (for consecutive atoms) break the chain,
// and the two counts the refinement compares: all report lines, and the
// overlaps and severe clashes among them.
#pragma once

#include "ModelAtoms.h"

#include <string>
#include <vector>

namespace qova {

// The C-alpha atoms of a model's lines in file order ("ATOM" lines of at least
// 5 characters with "CA" in columns 14-15).
std::vector<Position> alpha_carbons(const std::vector<std::string>& lines);

// The report lines for atoms numbered from 1 in the given order. Labels: "overlap: "
// below 0.1, "servere clash: " from 0.1 below 1.9, "clash: " from 1.9 below 3.5, and
// "chain broken: " for consecutive atoms farther apart than 4.5.
std::vector<std::string> clash_report(const std::vector<Position>& atoms);

struct ClashCounts {
    int all = 0;     // report lines
    int severe = 0;  // overlaps and severe clashes
};

ClashCounts count_clashes(const std::vector<std::string>& report);

}  // namespace qova
