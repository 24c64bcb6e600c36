#include "TemplateStructure.h"

#include "NumberText.h"
#include "PdbSegmentId.h"
#include "ResidueTables.h"
#include "TextInput.h"

#include <algorithm>
#include <set>
#include <utility>

namespace qova {

namespace {

std::string without_blanks(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

std::string at_line(std::size_t line)
{
    return "line " + std::to_string(line) + ": ";
}

// HETATM records are part of the chain when they hold a modified amino acid.
bool is_chain_record(const std::string& line)
{
    if (starts_with(line, "ATOM"))
        return true;
    if (!starts_with(line, "HETATM"))
        return false;
    const std::string name = without_blanks(columns(line, 18, 20));
    return amino_acid_letter(name).has_value() || name == "PCA";
}

bool is_water(const std::string& name)
{
    return name == "HOH" || name == "WAT" || name == "DOD" || name == "H2O" || name == "TIP" || name == "SOL";
}

// A HETATM record of a residue the chain reader leaves out (no amino acid of the list, no water).
bool is_left_out_residue(const std::string& line)
{
    if (!starts_with(line, "HETATM") || is_chain_record(line))
        return false;
    return !is_water(without_blanks(columns(line, 18, 20)));
}

// Whether atom records of the chain follow the line at `from` before the model ends:
// the TER there stopped the reading inside the chain, or before a second chain.
bool chain_goes_on(const std::vector<std::string>& lines, std::size_t from)
{
    for (std::size_t n = from + 1; n < lines.size(); ++n) {
        if (starts_with(lines[n], "END") || starts_with(lines[n], "MODEL"))
            return false;
        if (is_chain_record(lines[n]))
            return true;
    }
    return false;
}

// The index of the "END", "ENDMDL" or "MODEL" record at or after `from` that ends the
// first model when atom records of a chain follow it; 0 when there is none such.
std::size_t model_end_before_more(const std::vector<std::string>& lines, std::size_t from)
{
    auto ends_model = [](const std::string& line) { return starts_with(line, "END") || starts_with(line, "MODEL"); };
    const auto end = std::find_if(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(), ends_model);
    if (end == lines.end() || std::none_of(end + 1, lines.end(), is_chain_record))
        return 0;
    return static_cast<std::size_t>(end - lines.begin());
}

// The line at which an mmCIF file shows itself, 0 when the file is none.
std::size_t mmcif_line(const std::vector<std::string>& lines)
{
    for (std::size_t n = 0; n < lines.size(); ++n)
        if (starts_with(lines[n], "data_") || starts_with(lines[n], "_atom_site."))
            return n + 1;
    return 0;
}

// "END" and "ENDMDL" end the first model; "TER" and a second "MODEL" end the first
// chain, so they count only once an atom has been read.
bool ends_chain(const std::string& line, bool atoms_read)
{
    return starts_with(line, "END") || (atoms_read && (starts_with(line, "TER") || starts_with(line, "MODEL")));
}

// Reads the atom record, or says why it cannot be read.
std::string read_record(const std::string& line, std::size_t number, TemplateAtom& atom, long long& residue)
{
    if (line.size() < 54)
        return at_line(number) + "the atom record has " + std::to_string(line.size()) +
               " characters, fewer than the 54 that hold its coordinates";
    const auto read_number =
        orv::Numbers::ReadInteger(columns(line, 22, 26), kLowestResidueNumber, kHighestResidueNumber);
    if (!read_number)
        return at_line(number) + "its residue number (columns 22-26) " + read_number.error +
               " (the chain column, 22, must be blank)";
    residue = read_number.value;
    static const orv::Numbers::Range kField = orv::Numbers::Range::Between(-999.999, 9999.999);
    const char* axes[] = {"x", "y", "z"};
    double* values[] = {&atom.x, &atom.y, &atom.z};
    for (std::size_t a = 0; a < 3; ++a) {
        const std::size_t first = 31 + 8 * a;
        const std::string field = columns(line, first, first + 7);
        const std::string where = at_line(number) + "its " + axes[a] + " coordinate (columns " +
                                  std::to_string(first) + "-" + std::to_string(first + 7) + ") ";
        const auto read = orv::Numbers::ReadReal(field, kField);
        if (!read)
            return where + read.error;
        // TMscore reads the field by its Fortran format, which puts a missing decimal point
        // three digits from the right: "-5" would be -0.005 there and -5 everywhere else.
        if (field.find('.') == std::string::npos)
            return where + "'" + without_blanks(field) + "' has no decimal point, and TMscore reads such a field "
                   "in thousandths (as " + orv::Numbers::General(read.value / 1000) + ")";
        *values[a] = read.value;
    }
    atom.record = line;
    atom.line = number;
    atom.name = without_blanks(columns(line, 13, 16));
    return {};
}

}  // namespace

const TemplateAtom* TemplateResidue::alpha_carbon() const
{
    for (const auto& atom : atoms)
        if (columns(atom.record, 13, 16) == " CA ")
            return &atom;
    return nullptr;
}

std::string TemplateStructure::first_chain_end() const
{
    return ter_line != 0 ? "its line " + std::to_string(ter_line) + ", a TER record" : "its " + cut_short;
}

TemplateStructure read_template_structure(const std::vector<std::string>& lines)
{
    TemplateStructure read;
    read.atom_records = static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return starts_with(line, "ATOM"); }));
    // mmCIF atom records begin with "ATOM" too, but their fields are not in columns.
    if (const std::size_t line = mmcif_line(lines)) {
        read.fault = "it is an mmCIF file (its line " + std::to_string(line) + " begins with \"" +
                     lines[line - 1].substr(0, starts_with(lines[line - 1], "data_") ? 5 : 11) +
                     "\"), and template files are PDB files, with atom records in fixed columns: convert it to PDB "
                     "format";
        return read;
    }
    std::set<std::pair<long long, char>> seen;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        if (ends_chain(line, !read.residues.empty())) {
            if (starts_with(line, "TER") && chain_goes_on(lines, n)) {
                read.ter_line = n + 1;
            } else if (const std::size_t model_end = model_end_before_more(lines, n); model_end != 0) {
                read.model_end_line = model_end + 1;
                read.model_end_record = lines[model_end].substr(0, lines[model_end].find(' '));
            }
            break;
        }
        if (is_left_out_residue(line)) {
            const long long number = leading_int(columns(line, 22, 26));
            const char insertion = columns(line, 27, 27).empty() ? ' ' : line[26];
            if (read.left_out.empty() || read.left_out.back().number != number ||
                read.left_out.back().insertion != insertion)
                read.left_out.push_back({number, insertion, without_blanks(columns(line, 18, 20)), n + 1});
        }
        if (!is_chain_record(line))
            continue;
        TemplateAtom atom;
        long long number = 0;
        if (auto fault = read_record(line, n + 1, atom, number); !fault.empty()) {
            read.fault = std::move(fault);
            read.residues.clear();
            return read;
        }
        const char insertion = columns(line, 27, 27).empty() ? ' ' : line[26];
        const std::string name = without_blanks(columns(line, 18, 20));
        if (read.residues.empty())
            read.segment = without_blanks(std::string(orv::SegmentIdColumns(line)));
        if (read.residues.empty() || read.residues.back().number != number ||
            read.residues.back().insertion != insertion) {
            if (!read.residues.empty() && (number < read.residues.back().number || seen.count({number, insertion}))) {
                read.cut_short = at_line(n + 1) + "residue " + std::to_string(number) +
                                 std::string(insertion == ' ' ? "" : std::string(1, insertion)) +
                                 " follows residue " + std::to_string(read.residues.back().number) +
                                 " without a TER record between them";
                break;
            }
            seen.insert({number, insertion});
            read.residues.push_back({number, insertion, name, {}});
        }
        TemplateResidue& residue = read.residues.back();
        const bool same_atom = std::any_of(residue.atoms.begin(), residue.atoms.end(),
                                           [&](const TemplateAtom& a) { return a.name == atom.name; });
        if (name == residue.name && !same_atom)
            residue.atoms.push_back(std::move(atom));
    }
    return read;
}

std::vector<PlacedResidue> residues_from(const TemplateStructure& structure, long long start)
{
    std::vector<PlacedResidue> placed;
    const TemplateResidue* before = nullptr;
    long long position = 0;
    for (const auto& residue : structure.residues) {
        if (residue.number < start)
            continue;
        position = before ? position + std::max(1LL, residue.number - before->number) : residue.number - start + 1;
        before = &residue;
        if (position > kHighestResidueNumber)
            break;
        placed.push_back({position, &residue});
    }
    return placed;
}

}  // namespace qova
