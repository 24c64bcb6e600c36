// The energy of a C-alpha model from the calRW program (lower is better): its
// output is appended to a file in the model's folder, and the value after the
// first "=" of the first complete line is the energy.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qova {

// The energy the output's lines give: the text after the first "=" of the first line
// (blanks skipped, up to the next blank) read as atof reads it; 0 when there is no
// line, no "=" or no text.
float energy_from_output(const std::vector<std::string>& lines);

// Runs app_dir + "/tools/calRW/calRW" on folder + "/" + name + suffix, appending its
// output to folder + "/" + name + "_rw.txt", which is read and removed. Nothing (after
// a message) when the program cannot run or fails, so that no made-up energy is used.
std::optional<float> model_energy(const std::string& app_dir, const std::string& folder, const std::string& name,
                                  const std::string& suffix);

}  // namespace qova
