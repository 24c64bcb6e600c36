// The clash report of a C-alpha model: one line per pair of C-alpha atoms that
// overlap, clash severely, clash, or (for consecutive atoms) break the chain,
// and the two counts the refinement compares: all report lines, and the
// overlaps and severe clashes among them.
#pragma once

#include "AtomCells.h"
#include "ModelAtoms.h"

#include <string>
#include <vector>

namespace qova {

// The C-alpha atoms of a model's lines in file order (the lines is_alpha_carbon takes).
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

// The report's counts of a model's C-alpha atoms (those of count_clashes(clash_report(atoms))),
// found through each atom's neighbours, and kept as atoms move: the counts a trial move
// would give cost only the pairs of the moved atoms with the atoms near them.
class ClashTally {
public:
    explicit ClashTally(std::vector<Position> atoms);

    ClashCounts counts() const { return counts_; }

    // The counts with each atom of `moved` (distinct, ascending) at its place in `to`.
    ClashCounts counts_if_moved(const std::vector<std::size_t>& moved, const std::vector<Position>& to);

    // Moves the atoms as counts_if_moved was asked, whose answer `now` was.
    void move(const std::vector<std::size_t>& moved, const std::vector<Position>& to, ClashCounts now);

private:
    // Appends the atoms that may form a report line with atom `a` standing at `at`,
    // leaving out those already met in this turn (see seen_).
    void partners(std::size_t a, const Position& at, std::vector<std::size_t>& found);

    std::vector<Position> atoms_;
    AtomCells cells_;
    ClashCounts counts_;
    std::vector<std::size_t> seen_;  // the turn in which each atom was last met, to meet it once
    std::size_t turn_ = 0;
    std::vector<char> moving_;
};

}  // namespace qova
