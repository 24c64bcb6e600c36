#include "AlignmentCheck.h"

#include "Identifiers.h"
#include "TemplatePreparation.h"
#include "TextInput.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace qova {

namespace {

constexpr std::size_t kRecordLines = 5;
constexpr std::size_t kIdentifierLine = 1, kStructureLine = 2, kSequenceLine = 3;  // 0-based within a record
constexpr std::size_t kMostPointMutations = 3;
constexpr std::size_t kMutationSpacing = 3;  // point mutations lie at least this many residues apart
constexpr std::size_t kListedDifferences = 5;

bool is_blank(const std::string& line)
{
    return std::all_of(line.begin(), line.end(), [](unsigned char c) { return std::isspace(c); });
}

std::string aligned_columns(std::string row)
{
    while (!row.empty() && row.back() == '*')
        row.pop_back();
    return row;
}

std::string line_number(std::size_t index)
{
    return "line " + std::to_string(index + 1);
}

// A record's identifier: the identifier line from its fifth character on.
std::string identifier_of(const std::vector<std::string>& lines, std::size_t first)
{
    return from_column(lines[first + kIdentifierLine], 5);
}

std::optional<std::string> record_fault(const std::vector<std::string>& lines, std::size_t first, bool is_target)
{
    const std::size_t present = std::min(kRecordLines, lines.size() - first);
    if (present <= kSequenceLine) {
        std::string missing;
        if (present <= kIdentifierLine)
            missing = "identifier line, structure line and aligned sequence";
        else if (present <= kStructureLine)
            missing = "structure line and aligned sequence";
        else
            missing = "aligned sequence";
        std::string whose = "the alignment's last record";
        if (present > kIdentifierLine && starts_with(lines[first + kIdentifierLine], ">P1;"))
            whose += " " + identifier_of(lines, first);
        return whose + " (" + line_number(first) + " on) is incomplete: it has no " + missing +
               " (a record is five lines: comment, \">P1;\" and identifier, structure, sequence ending in \"*\", "
               "an empty line)";
    }
    const std::string& id_line = lines[first + kIdentifierLine];
    if (!starts_with(id_line, ">P1;") || id_line.size() == 4)
        return "the alignment's record at " + line_number(first) + " has no identifier: " +
               line_number(first + kIdentifierLine) +
               " should be \">P1;\" and the identifier (a record is five lines, each sequence on one line)";
    const std::string id = identifier_of(lines, first);
    if (auto fault = identifier_fault(id))
        return fault;
    if (!is_target && !starts_with(lines[first + kStructureLine], "structure"))
        return "the template " + id + " has no structure line: " + line_number(first + kStructureLine) +
               " should begin with \"structure\" and give the start residue, as in structureX:" + id.substr(0, 5) +
               ":1:";
    const std::string& row = lines[first + kSequenceLine];
    if (row.empty() || row.back() != '*')
        return "the aligned sequence of " + id + " (" + line_number(first + kSequenceLine) +
               ") does not end with \"*\": each aligned sequence must be one line ending with \"*\"";
    return std::nullopt;
}

// Aligned rows must all span the target's columns and hold only the twenty residue
// codes and "-": a residue of another letter would get no name and be lost.
std::optional<std::string> rows_fault(const std::vector<std::string>& lines)
{
    const std::size_t target_line = lines.size() - 1 - (lines.size() - 1) % kRecordLines + kSequenceLine;
    const std::size_t target = aligned_columns(lines[target_line]).size();
    for (std::size_t n = kSequenceLine; n < target_line; n += kRecordLines) {
        const std::size_t width = aligned_columns(lines[n]).size();
        if (width != target)
            return "the aligned sequences differ in length: line " + std::to_string(n + 1) + " has " +
                   std::to_string(width) + " columns, the target's line " + std::to_string(target_line + 1) +
                   " has " + std::to_string(target);
    }
    static const std::string kCodes = "ACDEFGHIKLMNPQRSTVWY-";
    for (std::size_t n = kSequenceLine; n <= target_line; n += kRecordLines) {
        const std::string row = aligned_columns(lines[n]);
        for (std::size_t c = 0; c < row.size(); ++c)
            if (kCodes.find(row[c]) == std::string::npos)
                return "the alignment has a character that is no residue code: '" + std::string(1, row[c]) +
                       "' in line " + std::to_string(n + 1) + ", column " + std::to_string(c + 1);
    }
    const std::string target_row = aligned_columns(lines[target_line]);
    if (target_row.find_first_not_of('-') == std::string::npos)
        return "the target's aligned sequence (" + line_number(target_line) + ") has no residue";
    return std::nullopt;
}

// The residues of a template as the template stage takes them: its cut lines, ATOM
// records up to "END" or "TER", by their number counted from the start residue.
std::map<long long, std::string> residues_in_use(const std::vector<std::string>& atoms, int start)
{
    std::map<long long, std::string> residues;
    for (const auto& line : cut_template_lines(atoms, start)) {
        if (starts_with(line, "END") || starts_with(line, "TER"))
            break;
        if (starts_with(line, "ATOM"))
            residues.emplace(truncate_to_int(leading_double(columns(line, 22, 26))), columns(line, 18, 20));
    }
    return residues;
}

std::string trimmed(std::string text)
{
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Why a template file gives no residue at all.
std::string why_unusable(const std::vector<std::string>& atoms, int start)
{
    if (atoms.empty())
        return "is empty";
    if (std::none_of(atoms.begin(), atoms.end(), [](const std::string& line) { return starts_with(line, "ATOM"); }))
        return "holds no ATOM record";
    return "holds no ATOM record of a residue numbered " + std::to_string(start) +
           " or higher before its first short line, \"TER\" or \"END\" (residue numbers are read from columns 22-26, "
           "so the chain column must be blank)";
}

struct Difference {
    std::size_t position;  // 1-based among the row's residues
    std::string name;
    char letter;
};

bool are_point_mutations(const std::vector<Difference>& differences, std::size_t compared)
{
    if (differences.size() > kMostPointMutations || differences.size() * 10 > compared)
        return false;
    for (std::size_t i = 1; i < differences.size(); ++i)
        if (differences[i].position - differences[i - 1].position < kMutationSpacing)
            return false;
    return true;
}

std::string listed(const std::vector<Difference>& differences, int start)
{
    std::string text;
    for (std::size_t i = 0; i < differences.size() && i < kListedDifferences; ++i) {
        const auto& d = differences[i];
        text += (i ? ", " : "") + std::to_string(static_cast<long long>(d.position) + start - 1) + " (file " +
                d.name + ", alignment " + d.letter + ")";
    }
    return text;
}

}  // namespace

std::vector<std::string> alignment_records(const std::vector<std::string>& lines)
{
    std::size_t used = lines.size();
    while (used > 0 && is_blank(lines[used - 1]))
        --used;
    const std::size_t records = (used + kRecordLines - 1) / kRecordLines;
    return {lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(lines.size(), records * kRecordLines))};
}

std::optional<std::string> alignment_fault(const std::vector<std::string>& all_lines, const std::string& targetID)
{
    const auto lines = alignment_records(all_lines);
    if (lines.empty())
        return "the alignment has no aligned sequence";
    const std::size_t last = (lines.size() - 1) / kRecordLines * kRecordLines;
    for (std::size_t first = 0; first <= last; first += kRecordLines)
        if (auto fault = record_fault(lines, first, first == last))
            return fault;
    const std::string last_id = identifier_of(lines, last);
    if (last_id != targetID) {
        for (std::size_t first = 0; first < last; first += kRecordLines)
            if (identifier_of(lines, first) == targetID)
                return "the target's record " + targetID + " (" + line_number(first) +
                       ") must be the alignment's last record; the last is " + last_id + " (" +
                       line_number(last) + ")";
        return "the alignment has no record of the target " + targetID + ": its last record is " + last_id + " (" +
               line_number(last) + ")";
    }
    if (last == 0)
        return "the alignment has no template: its only record is the target's";
    return rows_fault(lines);
}

bool residue_fits_letter(const std::string& name, char letter)
{
    static const std::map<std::string, char> kParents{
        {"ALA", 'A'}, {"ARG", 'R'}, {"ASN", 'N'}, {"ASP", 'D'}, {"CYS", 'C'}, {"GLN", 'Q'}, {"GLU", 'E'},
        {"GLY", 'G'}, {"HIS", 'H'}, {"ILE", 'I'}, {"LEU", 'L'}, {"LYS", 'K'}, {"MET", 'M'}, {"PHE", 'F'},
        {"PRO", 'P'}, {"SER", 'S'}, {"THR", 'T'}, {"TRP", 'W'}, {"TYR", 'Y'}, {"VAL", 'V'},
        // protonation variants of force fields
        {"HID", 'H'}, {"HIE", 'H'}, {"HIP", 'H'}, {"HSD", 'H'}, {"HSE", 'H'}, {"HSP", 'H'}, {"CYX", 'C'},
        {"CYM", 'C'}, {"ASH", 'D'}, {"GLH", 'E'}, {"LYN", 'K'},
        // common modified residues
        {"MSE", 'M'}, {"FME", 'M'}, {"SEP", 'S'}, {"TPO", 'T'}, {"PTR", 'Y'}, {"HYP", 'P'}, {"MLY", 'K'},
        {"M3L", 'K'}, {"ALY", 'K'}, {"KCX", 'K'}, {"LLP", 'K'}, {"CSO", 'C'}, {"CSD", 'C'}, {"CME", 'C'},
        {"CAS", 'C'}, {"OCS", 'C'}, {"SEC", 'C'}, {"HIC", 'H'}, {"NEP", 'H'}, {"MEN", 'N'}, {"CGU", 'E'},
    };
    const std::string plain = trimmed(name);
    const auto parent = kParents.find(plain);
    if (parent != kParents.end())
        return parent->second == letter;
    // Pyroglutamate comes from a glutamine or a glutamate; any other name is unknown.
    return plain != "PCA" || letter == 'Q' || letter == 'E';
}

TemplateFindings compare_templates(const std::vector<std::string>& all_lines, const std::string& input_dir)
{
    TemplateFindings found;
    const auto lines = alignment_records(all_lines);
    const std::size_t last = (lines.size() - 1) / kRecordLines * kRecordLines;
    const std::string target = aligned_columns(lines[last + kSequenceLine]);
    for (std::size_t first = 0; first < last; first += kRecordLines) {
        const std::string id = identifier_of(lines, first);
        const std::string file = input_dir + id.substr(0, 5) + ".atm";
        const int start = structure_start(lines[first + kStructureLine]);
        const std::string row = aligned_columns(lines[first + kSequenceLine]);
        std::size_t paired = 0;
        for (std::size_t m = 0; m < row.size() && m < target.size(); ++m)
            paired += row[m] != '-' && target[m] != '-';

        const auto atoms = read_lines(file);
        if (!atoms) {
            found.refusal = "cannot open the template file " + file + ": " + why_unreadable(file);
            return found;
        }
        const auto residues = residues_in_use(*atoms, start);
        if (residues.empty()) {
            const std::string why = "the template file " + file + " of " + id + " " + why_unusable(*atoms, start);
            if (paired > 0) {
                found.refusal = why + ", and the alignment pairs " + std::to_string(paired) +
                                " of its residues with the target";
                return found;
            }
            found.warnings.push_back("warning: " + why + "; the alignment pairs none of its residues with the "
                                     "target, so it takes no part in the model");
            continue;
        }
        std::vector<Difference> differences;
        std::size_t position = 0, compared = 0, lacking = 0, first_lacking = 0;
        for (const char letter : row) {
            if (letter == '-')
                continue;
            ++position;
            const auto residue = residues.find(static_cast<long long>(position));
            if (residue == residues.end()) {
                first_lacking = lacking++ == 0 ? position : first_lacking;
                continue;
            }
            ++compared;
            if (!residue_fits_letter(residue->second, letter))
                differences.push_back({position, trimmed(residue->second), letter});
        }
        const std::string where = " (file " + file + ", from its start residue " + std::to_string(start) + " on)";
        if (!differences.empty() && paired > 0 && !are_point_mutations(differences, compared)) {
            found.refusal = "the template " + id + " does not match its aligned sequence" + where + ": " +
                            std::to_string(differences.size()) + " of " + std::to_string(compared) +
                            " residues differ, first at residue " + listed(differences, start);
            return found;
        }
        if (!differences.empty())
            found.warnings.push_back("warning: the template " + id + " differs from its aligned sequence" + where +
                                     " at residue " + listed(differences, start) +
                                     "; the file's residues are used");
        if (lacking > 0)
            found.warnings.push_back("warning: the template file " + file + " has no atoms for " +
                                     std::to_string(lacking) + " of the " + std::to_string(position) +
                                     " residues the alignment gives " + id + ", first residue " +
                                     std::to_string(static_cast<long long>(first_lacking) + start - 1) +
                                     "; the model takes nothing from it there");
    }
    return found;
}

}  // namespace qova
