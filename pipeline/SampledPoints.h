// Trying sampled C-alpha positions in a model: each sample of a residue is put
// into the working model in turn and kept when neither the clash report's line
// count nor its count of overlaps and severe clashes grows against the model
// as it stands (so each kept sample is the baseline of the next).
#pragma once

#include "ModelAtoms.h"

#include <string>
#include <vector>

namespace qova {

class check_sampled_points {
public:
    // Tries every sample of the samples file on the residue in the model, rewriting the
    // model when a sample is kept. 1 when all samples were tried, 0 when a file could not
    // be opened (the model then stays as it was).
    int check_sampled_point(std::string samples, std::string model, int residue);

    // Writes the clash report of a model; 0 when the model cannot be opened.
    int clash_check_broken(std::string model, std::string report);
};

// The model's lines with the C-alpha of `residue` (columns 23-27) moved to `at`.
std::vector<std::string> with_alpha_carbon_at(const std::vector<std::string>& lines, int residue, const Position& at);

}  // namespace qova
