// What the model-building stages read from TMscore: the score of its report,
// the note that two structures share no residue, and the superposed structure
// it writes with -o.
#pragma once

#include <string>
#include <vector>

namespace qova {

// Whether the line is one the score is read from: longer than 19 characters, beginning with "TM-score".
bool is_score_line(const std::string& line);

// The score of the report's last line that begins with "TM-score" (columns 15-20), 0 without one;
// a score there that is not a number from 0 to 1 stops the run (RunStopped) quoting the line.
float read_tm_score(const std::vector<std::string>& report);

// Whether the report's first line says the two structures have no residue in common.
bool reports_no_common_residues(const std::vector<std::string>& report);

// The ATOM lines of a superposition file up to its first "TER" line (included).
std::vector<std::string> superposed_atoms(const std::vector<std::string>& superposition);

}  // namespace qova
