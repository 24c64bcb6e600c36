// One run of TMscore on two structures. TMscore cannot open long paths, so it runs
// in a scratch folder of the run on copies of the two structures under short names,
// and its report is read from its standard output. A TMscore that fails stops the
// run: a missing score would silently count as no similarity at all.
#pragma once

#include <string>
#include <vector>

namespace qova {

struct TmScoreRun {
    std::vector<std::string> report;         // what TMscore printed, line by line
    std::vector<std::string> superposition;  // with `superpose`: the -o file (empty when TMscore wrote none)
};

// Compares the first structure with the second (given as file contents), with "-a"
// when `average_length`, and with `superpose` also moves the first onto the second.
// `scratch_dir` ends with "/"; the files made there are removed afterwards.
TmScoreRun run_tmscore(const std::string& tmscore, const std::string& scratch_dir, const std::string& first,
                       const std::string& second, bool superpose, bool average_length);

// The lines of a program's captured output; a last line without a line break counts.
std::vector<std::string> output_lines(const std::string& output);

}  // namespace qova
