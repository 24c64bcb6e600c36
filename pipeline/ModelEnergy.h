// The energy of a C-alpha model from the calRW program (lower is better): the
// value after the first "=" of the first complete line it prints is the energy.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qova {

// The energy the output's lines give: the text after the first "=" of the first line
// (blanks skipped, up to the next blank) read as atof reads its numeric beginning;
// nothing when there is no line, no "=", no number there or one that is not finite.
std::optional<float> energy_from_output(const std::vector<std::string>& lines);

// Runs app_dir + "/tools/calRW/calRW" on folder + "/" + name + suffix and reads the
// energy from what it prints. A calRW that cannot run, fails, or prints no energy
// stops the run (RunStopped), so that no made-up energy is used.
float model_energy(const std::string& app_dir, const std::string& folder, const std::string& name,
                   const std::string& suffix);

}  // namespace qova
