// Trying sampled C-alpha positions in a model: each sample of a residue is put
// into the working model in turn and kept when neither the clash report's line
// count nor its count of overlaps and severe clashes grows against the model
// as it stands (so each kept sample is the baseline of the next).
#pragma once

#include "ClashReport.h"
#include "ModelAtoms.h"

#include <optional>
#include <string>
#include <unordered_map>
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

// The model held in memory while the samples of residues are tried in turn, each as
// check_sampled_point tries them on the model file; the file is read once and
// written by save(), so a round over many residues costs one reading of the model.
class SampleTrials {
public:
    explicit SampleTrials(const std::string& model);

    // As check_sampled_point, on the model as the residues before left it.
    int check(const std::string& samples, int residue);

    // Writes the model file when a sample has been kept since it was read or last saved.
    void save();

private:
    std::string model_;
    std::vector<std::string> lines_;
    std::vector<std::size_t> alpha_lines_;  // the line of each C-alpha atom, in file order
    std::unordered_map<int, std::vector<std::size_t>> residues_;  // C-alpha atoms by residue (columns 23-27)
    std::optional<ClashTally> tally_;  // none when the model could not be read
    bool changed_ = false;
};

// A C-alpha atom's line with its coordinates (columns 31-54) replaced by `at`, each
// written as a stream writes a float, right-aligned in 8 columns.
std::string alpha_carbon_line_at(const std::string& line, const Position& at);

}  // namespace qova
