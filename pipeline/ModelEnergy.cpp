#include "ModelEnergy.h"

#include "FileSystem.h"
#include "OutsidePrograms.h"
#include "TextInput.h"

#include <iostream>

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

std::optional<float> model_energy(const std::string& app_dir, const std::string& folder, const std::string& name,
                                  const std::string& suffix)
{
    const std::string program = app_dir + "/tools/calRW/calRW";
    const std::string model = folder + "/" + name + suffix, output = folder + "/" + name + "_rw.txt";
    const int status = run_program({program, model}, {"", output, true});
    const auto lines = read_lines(output);
    remove_file(output);
    if (status != 0) {
        std::cout << "the energy of " << model << " cannot be computed: " << program << " failed\n";
        return std::nullopt;
    }
    if (!lines) {
        std::cout << "cannot open the temp file\n";
        return std::nullopt;
    }
    return energy_from_output(*lines);
}

}  // namespace qova
