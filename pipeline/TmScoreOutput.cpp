#include "TmScoreOutput.h"

#include "TextInput.h"

#include <cstdio>

namespace qova {

float read_tm_score(const std::vector<std::string>& report)
{
    float t = 0.0f;
    for (const auto& line : report)
        if (line.size() > 19 && starts_with(line, "TM-score"))
            std::sscanf(line.substr(14, 6).c_str(), "%f", &t);
    return t;
}

bool reports_no_common_residues(const std::vector<std::string>& report)
{
    static const std::string kNoCommonResidues = "There is no common residues in the input structures";
    const std::string first = report.empty() ? std::string() : report.front();
    return first.size() > 51 && first.compare(1, 51, kNoCommonResidues) == 0;
}

std::vector<std::string> superposed_atoms(const std::vector<std::string>& superposition)
{
    std::vector<std::string> atoms;
    for (const auto& line : superposition) {
        if (line.size() >= 4 && starts_with(line, "ATOM"))
            atoms.push_back(line);
        else if (line.size() >= 3 && starts_with(line, "TER")) {
            atoms.push_back(line);
            break;
        }
    }
    return atoms;
}

}  // namespace qova
