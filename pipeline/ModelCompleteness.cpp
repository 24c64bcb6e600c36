#include "ModelCompleteness.h"

#include "ModelAtoms.h"
#include "NumberText.h"
#include "OutsidePrograms.h"
#include "TextInput.h"

#include <map>
#include <set>

namespace qova {

namespace {

std::string trimmed(std::string text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The residues as "residue 5", "residues 5 and 9" or "residues 7 to 28" when they run on,
// else the first few and how many there are.
std::string residues_text(const std::vector<int>& residues)
{
    if (residues.size() == 1)
        return "residue " + std::to_string(residues[0]);
    bool consecutive = true;
    for (std::size_t i = 1; i < residues.size(); ++i)
        consecutive = consecutive && residues[i] == residues[i - 1] + 1;
    if (consecutive)
        return "residues " + std::to_string(residues.front()) + " to " + std::to_string(residues.back());
    std::string text = "residues";
    for (std::size_t i = 0; i < residues.size() && i < 3; ++i)
        text += (i ? ", " : " ") + std::to_string(residues[i]);
    if (residues.size() > 3)
        text += ", ... (" + std::to_string(residues.size()) + " in all)";
    return text;
}

}  // namespace

std::vector<int> alpha_residues(const std::vector<std::string>& lines)
{
    std::vector<int> residues;
    for (const auto& line : lines)
        if (line.size() >= 5 && is_atom_record(line) && atom_name(line) == "CA")
            residues.push_back(atom_residue(line));
    return residues;
}

std::string model_fault(const std::vector<std::string>& model, const std::vector<int>& given,
                        const std::vector<std::string>& atoms)
{
    const std::set<int> wanted(given.begin(), given.end());
    std::map<int, std::set<std::string>> found;
    std::vector<int> extra;
    // A residue (number and insertion code) holds its atoms together: one that comes
    // again after another is a second copy, which no stage takes.
    std::set<std::string> passed;
    std::string current;
    int current_number = 0;
    for (const auto& line : model) {
        if (!is_atom_record(line))
            continue;
        if (line.size() < 54)
            return "holds an atom record cut short: \"" + error_output_end(line) + "\"";
        for (const int first : {31, 39, 47})
            if (!orv::Numbers::ReadReal(columns(line, first, first + 7)))
                return "holds an atom whose coordinates are not numbers: \"" + error_output_end(line) + "\"";
        const int residue = atom_residue(line);
        if (const std::string key = columns(line, 23, 27); key != current) {
            if (passed.count(key))
                return "holds residue " + std::to_string(residue) + " a second time, after residue " +
                       std::to_string(current_number);
            if (!current.empty())
                passed.insert(current);
            current = key;
            current_number = residue;
        }
        if (!wanted.count(residue)) {
            if (extra.empty() || extra.back() != residue)
                extra.push_back(residue);
            continue;
        }
        found[residue].insert(trimmed(columns(line, 13, 16)));
    }
    if (found.empty() && extra.empty())
        return "holds no atom";
    std::vector<int> missing;
    for (const int residue : wanted)
        if (!found.count(residue))
            missing.push_back(residue);
    if (!missing.empty())
        return "lacks " + residues_text(missing) + " of the " + std::to_string(wanted.size()) + " it was given";
    if (!extra.empty())
        return "holds " + residues_text(extra) + ", which it was not given";
    for (const auto& [residue, names] : found)
        for (const auto& atom : atoms)
            if (!names.count(atom))
                return "lacks the " + atom + " atom of residue " + std::to_string(residue);
    return {};
}

}  // namespace qova
