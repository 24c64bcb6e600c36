#include "TmScoreOutput.h"

#include "TextInput.h"

#include <cstdio>
#include <fstream>
#include <iostream>

namespace qova {

bool read_tm_score(const std::string& report, float& score)
{
    const auto lines = read_lines(report);
    if (!lines) {
        std::cout << "cannot open the TM-score output file\n";
        return false;
    }
    float t = 0.0f;
    for (const auto& line : *lines)
        if (line.size() > 19 && starts_with(line, "TM-score"))
            std::sscanf(line.substr(14, 6).c_str(), "%f", &t);
    score = t;
    return true;
}

bool reports_no_common_residues(const std::vector<std::string>& report)
{
    static const std::string kNoCommonResidues = "There is no common residues in the input structures";
    const std::string first = report.empty() ? std::string() : report.front();
    return first.size() > 51 && first.compare(1, 51, kNoCommonResidues) == 0;
}

bool write_superposed(const std::string& superposition, const std::string& destination)
{
    const auto lines = read_lines(superposition);
    if (!lines) {
        std::cout << "cannot open the temp file\n";
        return false;
    }
    std::ofstream out(destination);
    for (const auto& line : *lines) {
        if (line.size() >= 4 && starts_with(line, "ATOM"))
            out << line << '\n';
        else if (line.size() >= 3 && starts_with(line, "TER")) {
            out << line << '\n';
            break;
        }
    }
    return true;
}

}  // namespace qova
