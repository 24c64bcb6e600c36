#include "ModelEnergy.h"

#include "OutsidePrograms.h"
#include "TextInput.h"
#include "TmScoreRun.h"


namespace qova {

float energy_from_output(const std::vector<std::string>& lines)
{
    if (lines.empty())
        return 0.0f;
    const std::string& line = lines.front();
    const auto equals = line.find('=');
    if (equals == std::string::npos)
        return 0.0f;
    std::size_t at = equals + 1;
    while (at < line.size() && line[at] == ' ')
        ++at;
    const auto end = line.find(' ', at);
    return static_cast<float>(leading_double(line.substr(at, end == std::string::npos ? end : end - at)));
}

float model_energy(const std::string& app_dir, const std::string& folder, const std::string& name,
                   const std::string& suffix)
{
    const std::string model = folder + "/" + name + suffix;
    const ProgramResult result = run_required_program("the energy of " + model + " cannot be computed: ",
                                                      {app_dir + "/tools/calRW/calRW", model}, {"", "", false, true});
    auto lines = output_lines(result.output);
    // Only a line that a line break ends is read.
    if (!result.output.empty() && result.output.back() != '\n')
        lines.pop_back();
    return energy_from_output(lines);
}

}  // namespace qova
