/*
 * Turns TMscore's text output into values by fixed column positions. The line test guards the
 * score reader, which skips other lines and overwrites its result at each match, so the last score
 * wins.
 */
#include "TmScoreOutput.h"

#include "NumberText.h"
#include "RunStopped.h"
#include "TextInput.h"

namespace qova {

bool is_score_line(const std::string& line)
{
    return line.size() > 19 && starts_with(line, "TM-score");
}

float read_tm_score(const std::vector<std::string>& report)
{
    // A report without a score line also ends as 0, so a caller must use is_score_line to tell
    // that from a real 0.
    float t = 0.0f;
    for (const auto& line : report) {
        if (!is_score_line(line))
            continue;
        // The length test above guarantees these six characters, at offsets 14 to 19.
        const auto score = orv::Numbers::ReadReal(line.substr(14, 6), orv::Numbers::Range::Between(0.0, 1.0));
        if (!score)
            throw RunStopped("TMscore's report gives a TM-score that is not a number from 0 to 1 (" + score.error +
                             "): \"" + line + "\"");
        t = static_cast<float>(score.value);
    }
    return t;
}

bool reports_no_common_residues(const std::vector<std::string>& report)
{
    static const std::string kNoCommonResidues = "There is no common residues in the input structures";
    const std::string first = report.empty() ? std::string() : report.front();
    // The sentence has 51 characters and starts at the second column, so the line needs at least
    // 52.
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
