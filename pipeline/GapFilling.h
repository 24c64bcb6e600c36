// Gap filling of a domain model: a C-alpha atom is placed for every residue of
// the domain that no template provides — inside the chain from positions drawn
// with R around the preceding C-alpha that bridge the distance still to cover,
// at the two ends by random steps on a half-integer grid — and the model is
// rewritten with standard residues only, numbered from 1.
#pragma once

#include "ModelAtoms.h"

#include <array>
#include <string>
#include <vector>

namespace qova {

// Missing residue numbers as (first, last) pairs, in ascending order: before the
// first residue (from s + 1), between neighbours, and after the last (to e + 1).
std::vector<std::array<int, 2>> find_gaps(const std::vector<int>& residues, int s, int e);

// The model after its gaps were filled, rewritten: keeps the standard residues whose
// atoms share their C-alpha's alternate location, numbering residues and atoms from 1,
// copies other lines up to an "END" line and ends with "END".
std::vector<std::string> renumbered_model(const std::vector<std::string>& merged);

// The range a candidate's distance to the next present C-alpha must lie in (both
// limits excluded) when k residues of an inner gap are still to be placed and dd is
// the distance still to cover divided by k + 1.
struct DistanceWindow {
    double low = 0, high = 0;
    bool holds(double d) const { return low < d && d < high; }
};
DistanceWindow inner_gap_window(int k, double dd);

// A step of 3.5 to 4.5 (both excluded) from the previous C-alpha.
bool is_chain_step(float d);

// Rounds of R draws per inner-gap residue, and random steps per end residue, before
// the best candidate seen is taken.
constexpr int kInnerGapRounds = 20;
constexpr int kEndGapDraws = 20000;

class gen_gap {
public:
    // Fills the gaps of D + "/" + F (residues s + 1 to e + 1 of the target) and renumbers
    // it from 1; 1 when it had no gap or was rewritten, 0 when it could not be read.
    // A failing R stops the run (RunStopped) and leaves the model as it was.
    int gen_gaps(std::string D, std::string F, std::string target_sequence, int s, int e, std::string app_dir,
                 std::string R_dir);
};

}  // namespace qova
