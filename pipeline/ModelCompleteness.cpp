/*
 * Checks a model's atom records and words the first fault found as the rest of a sentence, with an
 * empty text meaning none. model_fault compares a model with a list of residue numbers and
 * required atom names, in whatever order the residues come. target_fault is stricter: it also
 * demands the order, the numbering from 1 and the residue names of the target sequence. Both tell
 * residues apart by columns 23-27, number and insertion code together.
 */
#include "ModelCompleteness.h"

#include "ModelAtoms.h"
#include "NumberText.h"
#include "OutsidePrograms.h"
#include "ResidueTables.h"
#include "TextInput.h"

#include <map>
#include <set>

namespace qova {

namespace {

std::string trimmed(std::string text)
{
    const auto first = text.find_first_not_of(' ');
    // An all-blank text has no first character to cut from, so it is handled apart.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The residues as "residue 5", "residues 5 and 9" or "residues 7 to 28" when they run on,
// else the first few and how many there are.
std::string residues_text(const std::vector<int>& residues)
{
    // The list must not be empty, since front and back are read below; the callers test that
    // first.
    if (residues.size() == 1)
        return "residue " + std::to_string(residues[0]);
    bool consecutive = true;
    for (std::size_t i = 1; i < residues.size(); ++i)
        consecutive = consecutive && residues[i] == residues[i - 1] + 1;
    if (consecutive)
        return "residues " + std::to_string(residues.front()) + " to " + std::to_string(residues.back());
    // Residues 5 and 9 give "residues 5, 9", and 1, 4, 6 and 9 give "residues 1, 4, 6, ... (4 in
    // all)".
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
    // A residue with several C-alpha records appears once for each of them.
    std::vector<int> residues;
    for (const auto& line : lines)
        if (is_alpha_carbon(line))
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
        // The z coordinate ends in column 54, so a shorter record lacks part of its position.
        if (line.size() < 54)
            return "holds an atom record cut short: \"" + error_output_end(line) + "\"";
        // The fields are eight columns wide. They are tested here because atom_position reads
        // leniently and would let a broken number through.
        for (const int first : {31, 39, 47})
            if (!orv::Numbers::ReadReal(columns(line, first, first + 7)))
                return "holds an atom whose coordinates are not numbers: \"" + error_output_end(line) + "\"";
        const int residue = atom_residue(line);
        if (const std::string key = columns(line, 23, 27); key != current) {
            // A key enters passed only when another residue begins, so the atoms of one block
            // never count as a repeat. For residues 5, 6, 5 the third block finds 5 in passed and
            // is reported as coming after residue 6.
            if (passed.count(key))
                return "holds residue " + std::to_string(residue) + " a second time, after residue " +
                       std::to_string(current_number);
            if (!current.empty())
                passed.insert(current);
            current = key;
            current_number = residue;
        }
        if (!wanted.count(residue)) {
            // Only collected here, so that missing residues are reported before surplus ones.
            if (extra.empty() || extra.back() != residue)
                extra.push_back(residue);
            continue;
        }
        // Keyed by number alone, so the atoms of residues 10 and 10A are pooled under 10.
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
    // Atoms beyond the required names are no fault, and with an empty atoms list the presence of
    // each residue is enough.
    for (const auto& [residue, names] : found)
        for (const auto& atom : atoms)
            if (!names.count(atom))
                return "lacks the " + atom + " atom of residue " + std::to_string(residue);
    return {};
}

std::string target_fault(const std::vector<std::string>& model, const std::string& target)
{
    struct Residue {
        std::string key;  // columns 23-27: residue number and insertion code
        int number = 0;
        bool inserted = false;
        std::string name;
        bool alpha = false;
    };
    std::vector<Residue> residues;
    for (const auto& line : model) {
        if (!is_atom_record(line))
            continue;
        const std::string key = columns(line, 23, 27);
        // A new entry starts whenever the key changes, so a residue that returns later gets a
        // second entry, which the ordered walk below detects.
        if (residues.empty() || residues.back().key != key)
            residues.push_back({key, atom_residue(line), !trimmed(columns(line, 27, 27)).empty(),
                                trimmed(columns(line, 18, 20)), false});
        residues.back().alpha = residues.back().alpha || is_alpha_carbon(line);
    }
    if (residues.empty())
        return "holds no atom";
    const int length = static_cast<int>(target.size());
    std::set<int> present;
    std::vector<int> beyond;
    for (const auto& residue : residues) {
        if (residue.number < 1 || residue.number > length)
            beyond.push_back(residue.number);
        present.insert(residue.number);
    }
    std::vector<int> missing;
    for (int number = 1; number <= length; ++number)
        if (!present.count(number))
            missing.push_back(number);
    if (!missing.empty())
        return "lacks " + residues_text(missing) + " of the " + std::to_string(length) + " of the target";
    if (!beyond.empty())
        return "holds " + residues_text(beyond) + ", which the target of " + std::to_string(length) +
               " residues does not have";
    // Every number is there: what is left is a residue out of turn, a second time or inserted.
    for (std::size_t i = 0; i < residues.size(); ++i) {
        // All numbers are now known to lie within 1 to length and each occurs, so entry i must be
        // residue i + 1.
        const Residue& residue = residues[i];
        const int expected = static_cast<int>(i) + 1;
        if (residue.number != expected || residue.inserted) {
            const std::string here = "residue " + trimmed(residue.key);
            if (i == 0)
                return "begins with " + here + " where residue 1 belongs";
            const std::string after = " after residue " + trimmed(residues[i - 1].key);
            // Tested before the number comparison, because 5A after 5 also has a number below the
            // expected one and would be called a repeat.
            if (residue.inserted)
                return "holds " + here + ", a residue with an insertion code, which the target does not have";
            // The entries before this one matched 1 to i, so a lower number has already occurred:
            // 1, 2, 1 is a repeat. In 1, 2, 4, 3 the 4 is instead out of turn, where residue 3
            // belongs.
            if (residue.number < expected)
                return "holds " + here + " a second time," + after;
            return "holds " + here + after + ", where residue " + std::to_string(expected) + " belongs";
        }
        if (!residue.alpha)
            return "lacks the C-alpha atom of residue " + std::to_string(expected);
        // The index stays inside the target, since the residue number equals i + 1 here and was
        // found to be at most length.
        const std::string name = residue_name_transfer(target[i]);
        if (residue.name != name)
            return "names residue " + std::to_string(expected) + " " + residue.name + ", where the target has " + name;
    }
    return {};
}

}  // namespace qova
