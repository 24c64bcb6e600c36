/*
 * Checks an alignment of five-line records and the template files it names, and words each problem
 * as a message for the user. alignment_fault looks at the text alone and returns the first reason
 * to refuse it; compare_templates then opens each template file and returns a refusal or a list of
 * warnings. Both start from alignment_records, so they see the same trimmed lines and the same
 * record starts, with the target's record last. compare_templates indexes records without testing
 * their length, so it needs an alignment that alignment_fault has passed. In both, later checks
 * lean on what earlier ones established, so their order matters.
 */
#include "AlignmentCheck.h"

#include "DomainDivision.h"
#include "Identifiers.h"
#include "NumberText.h"
#include "ResidueTables.h"
#include "StructureLine.h"
#include "TemplateStructure.h"
#include "TextInput.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <map>

namespace qova {

namespace {

// The fifth line is the empty one that ends a record. The last record may lack it, so four lines
// are enough there.
constexpr std::size_t kRecordLines = 5;
constexpr std::size_t kIdentifierLine = 1, kStructureLine = 2, kSequenceLine = 3;  // 0-based within a record
constexpr std::size_t kMostPointMutations = 3;
constexpr std::size_t kMutationSpacing = 3;  // point mutations lie at least this many residues apart
// With a share of 10, one difference needs at least 10 compared residues, two need 20 and three
// need 30.
constexpr std::size_t kMutationShare = 10;  // at most one point mutation per this many compared residues
// Also caps the list of left-out HETATM residues in hetero_residues.
constexpr std::size_t kListedDifferences = 5;
// Bonded C-alphas lie 3.8 A apart, 2.9 A across a cis peptide; consecutive residues of
// a template outside this range are warned about, and C-alphas closer than
// kCoincident are no structure at all.
constexpr double kBondedLow = 2.5, kBondedHigh = 4.5, kCoincident = 1.0;
// Only the pairs written out are limited; the warning still gives the full count.
constexpr std::size_t kListedDistances = 3;
constexpr std::size_t kListedJumps = 3;
// Every model of the run numbers the target's residues from 1 in columns 23-26.
constexpr std::size_t kMostTargetResidues = 9999;
// Put together from the same constants that are_point_mutations tests, so the rule told to the
// user follows any change to them.
const std::string kMutationRule = "up to " + std::to_string(kMostPointMutations) + " differences, at least " +
                                  std::to_string(kMutationSpacing) + " residues apart and at most one in " +
                                  std::to_string(kMutationShare) +
                                  " compared residues, are taken for point mutations";

// An empty line counts as blank, since all_of holds for an empty range. The unsigned char
// parameter keeps std::isspace within the values it is defined for.
bool is_blank(const std::string& line)
{
    return std::all_of(line.begin(), line.end(), [](unsigned char c) { return std::isspace(c); });
}

// The row without its closing "*", so that its size is the number of alignment columns: "AC-G*"
// gives 4. Only asterisks at the end go; one inside the row stays and is reported by rows_fault as
// no residue code.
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

// Returns the first fault of the record that begins at `first`, which must be a valid index, or
// nullopt. The checks run from the record's shape to its contents: once the length check is past,
// the identifier, structure and sequence lines can be indexed freely. The target's structure line
// is not checked.
std::optional<std::string> record_fault(const std::vector<std::string>& lines, std::size_t first, bool is_target)
{
    // Many aligners write records that begin at the ">P1;" line.
    if (starts_with(lines[first], ">P1;"))
        return "the alignment's record at " + line_number(first) + " has no comment line: " + line_number(first) +
               " is its \">P1;\" line, but a record is five lines: a comment line (any text, such as \"C;" +
               from_column(lines[first], 5) + "\"), \">P1;\" and identifier, structure, sequence ending in \"*\", "
               "an empty line";
    // Records start at every fifth line, so only the last one can have fewer than five lines left.
    const std::size_t present = std::min(kRecordLines, lines.size() - first);
    // The sequence line has index 3, so a record needs at least 4 lines. With 3 present only the
    // aligned sequence is missing, with 2 the structure line as well, with 1 everything after the
    // comment line.
    if (present <= kSequenceLine) {
        std::string missing;
        if (present <= kIdentifierLine)
            missing = "identifier line, structure line and aligned sequence";
        else if (present <= kStructureLine)
            missing = "structure line and aligned sequence";
        else
            missing = "aligned sequence";
        std::string whose = "the alignment's last record";
        // The identifier is quoted only when its line exists and has the right prefix; otherwise
        // the record is known by its line number alone.
        if (present > kIdentifierLine && starts_with(lines[first + kIdentifierLine], ">P1;"))
            whose += " " + identifier_of(lines, first);
        return whose + " (" + line_number(first) + " on) is incomplete: it has no " + missing +
               " (a record is five lines: comment, \">P1;\" and identifier, structure, sequence ending in \"*\", "
               "an empty line)";
    }
    const std::string& id_line = lines[first + kIdentifierLine];
    // An empty line too many (at the top of the file, or two between records) shifts
    // every record after it: the empty line is what is wrong, not the line after it.
    if (!starts_with(id_line, ">P1;") && lines[first].find_first_not_of(" \t") == std::string::npos)
        return "the alignment's " + line_number(first) + " is an empty line where a record's comment line should "
               "be (" + line_number(first + kIdentifierLine) + " is no \">P1;\" line): a record is five lines "
               "(comment, \">P1;\" and identifier, structure, sequence ending in \"*\", an empty line), and a "
               "single empty line ends it; remove " + line_number(first);
    // A size of 4 is a bare ">P1;". Blanks after it were already cut by alignment_records, so
    // ">P1;   " ends up here too.
    if (!starts_with(id_line, ">P1;") || id_line.size() == 4)
        return "the alignment's record at " + line_number(first) + " has no identifier: " +
               line_number(first + kIdentifierLine) +
               " should be \">P1;\" and the identifier (a record is five lines, each sequence on one line)";
    const std::string id = identifier_of(lines, first);
    // An identifier can be refused for its length or for its characters. One that is still a plain
    // name can only be too long, which is how the message picks its reason.
    if (!is_safe_identifier(id))
        return "the identifier '" + id + "' (" + line_number(first + kIdentifierLine) + ") " +
               (is_plain_name(id) ? "is longer than " + std::to_string(kLongestIdentifier) +
                                        " characters, too long for the names of the run's files"
                                  : "is not a plain name: it names the run's files, so it may hold only letters, "
                                    "digits, \"_\", \"-\" and \".\"");
    if (!is_target && !starts_with(lines[first + kStructureLine], "structure"))
        return "the template " + id + " has no structure line: " + line_number(first + kStructureLine) +
               " should begin with \"structure\" and give the start residue, as in structureX:" + id.substr(0, 5) +
               ":1:";
    // The prefix was tested just above, so an error here concerns what follows the word
    // "structure", and the reader's own text is passed on.
    if (!is_target) {
        const StructureLine structure = read_structure_line(lines[first + kStructureLine]);
        if (!structure.error.empty())
            return "the structure line of the template " + id + " (" + line_number(first + kStructureLine) +
                   ") cannot be used: " + structure.error + "; it should read as structureX:" + id.substr(0, 5) +
                   ":1:";
    }
    const std::string& row = lines[first + kSequenceLine];
    // Blanks after the "*" do not matter, as alignment_records removed them. A sequence wrapped
    // over several lines usually fails here, because its first line has no "*".
    if (row.empty() || row.back() != '*')
        return "the aligned sequence of " + id + " (" + line_number(first + kSequenceLine) +
               ") does not end with \"*\": each aligned sequence must be one line ending with \"*\"";
    return std::nullopt;
}

// Aligned rows must all span the target's columns and hold only the twenty residue
// codes and "-": a residue of another letter would get no name and be lost.
std::optional<std::string> rows_fault(const std::vector<std::string>& lines)
{
    // Rounds the last index down to the start of its record, then steps to its sequence line. With
    // 9 lines: 8 - 3 + 3 = 8; with 10 lines, where the closing empty line is present: 9 - 4 + 3 =
    // 8 again.
    const std::size_t target_line = lines.size() - 1 - (lines.size() - 1) % kRecordLines + kSequenceLine;
    const std::size_t target = aligned_columns(lines[target_line]).size();
    // Stops before the target's row, the one the others are measured against. Equal widths let
    // later code use one column index for a template row and the target row.
    for (std::size_t n = kSequenceLine; n < target_line; n += kRecordLines) {
        const std::size_t width = aligned_columns(lines[n]).size();
        if (width != target)
            return "the aligned sequences differ in length: line " + std::to_string(n + 1) + " has " +
                   std::to_string(width) + " columns, the target's line " + std::to_string(target_line + 1) +
                   " has " + std::to_string(target);
    }
    static const std::string kCodes = "ACDEFGHIKLMNPQRSTVWY-";
    // Runs up to and including the target's row, unlike the loop above. Lower-case letters are
    // refused as well, since the search is case-sensitive.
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
    // Gaps take no residue number, so only the other columns count towards the limit.
    const auto residues = static_cast<std::size_t>(std::count_if(target_row.begin(), target_row.end(),
                                                                 [](char c) { return c != '-'; }));
    if (residues > kMostTargetResidues)
        return "the target's aligned sequence (" + line_number(target_line) + ") has " +
               std::to_string(residues) + " residues, more than the " + std::to_string(kMostTargetResidues) +
               " a model can number: the residue number of an atom record has four columns (23-26)";
    return std::nullopt;
}

// Removes spaces only, not tabs. A text of nothing but spaces becomes empty: the first erase
// clears it, and the second then erases from position 0 (npos + 1).
std::string trimmed(std::string text)
{
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Why a template file gives no residue at all.
std::string why_unusable(const std::vector<std::string>& atoms, const TemplateStructure& structure, long long start)
{
    // Goes from the emptiest file to the fullest, so the last text is given only for a file that
    // has ATOM records, but none that count from the start residue on.
    if (atoms.empty())
        return "is empty";
    if (structure.atom_records == 0)
        return "holds no ATOM record";
    return "holds no ATOM record of a residue numbered " + std::to_string(start) +
           " or higher in its first model and chain (before \"END\", \"ENDMDL\", or \"TER\" after an atom)";
}

// A residue whose name in the template file does not fit its letter in the aligned row. The
// position serves the spacing rule, the other fields the message.
struct Difference {
    std::size_t position;  // 1-based among the row's residues
    std::string residue;   // the file's residue number and insertion code
    std::string name;
    char letter;
};

// A residue as the user finds it in the file: number 52 with insertion code A is "52A", with a
// blank code just "52".
std::string label(const TemplateResidue& residue)
{
    return std::to_string(residue.number) + (residue.insertion == ' ' ? "" : std::string(1, residue.insertion));
}

double distance(const TemplateAtom& a, const TemplateAtom& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Tells a few scattered mutations from a row that belongs to another sequence or is shifted. Three
// differences among 30 compared residues pass (3 * 10 = 30), among 29 they do not. Positions 10
// and 13 are far enough apart, 10 and 12 are not. The differences must be in ascending position,
// as compare_templates collects them; otherwise the unsigned subtraction would wrap. No
// differences at all also gives true.
bool are_point_mutations(const std::vector<Difference>& differences, std::size_t compared)
{
    if (differences.size() > kMostPointMutations || differences.size() * kMutationShare > compared)
        return false;
    for (std::size_t i = 1; i < differences.size(); ++i)
        if (differences[i].position - differences[i - 1].position < kMutationSpacing)
            return false;
    return true;
}

// Differences after the fifth are dropped without a mark; the refusal in compare_templates states
// the total beside this list.
std::string listed(const std::vector<Difference>& differences)
{
    std::string text;
    for (std::size_t i = 0; i < differences.size() && i < kListedDifferences; ++i) {
        const auto& d = differences[i];
        text += (i ? ", " : "") + d.residue + " (file " + d.name + ", alignment " + d.letter + ")";
    }
    return text;
}

// The residue number a place of the aligned row stands for where the file has no
// residue: counted on from the nearest residue before it, or from the start residue.
long long number_at(const std::map<long long, const TemplateResidue*>& residues, long long position, long long start)
{
    // lower_bound finds the first filled place at or after the position, so the entry before it is
    // the nearest earlier residue. If residue 45 has place 10, the empty place 12 stands for 47.
    // With nothing before it and a start residue of 5, place 3 stands for 7.
    const auto after = residues.lower_bound(position);
    if (after == residues.begin())
        return start + position - 1;
    const auto& [before_position, before] = *std::prev(after);
    return before->number + (position - before_position);
}

// A residue with an insertion code is a residue of its own in the aligned row, which a
// refused template's row may have left out.
std::string insertion_note(const std::vector<PlacedResidue>& placed)
{
    // Names the first such residue as an example and stops there.
    for (const auto& [position, residue] : placed)
        if (residue->insertion != ' ')
            return "; residues with an insertion code, as " + label(*residue) +
                   ", are residues of their own in the aligned sequence";
    return {};
}

// Jumps in the file's numbering (a loop the structure does not resolve) along the part
// of the aligned row the file reaches: residues take their places by their numbers, so
// the row must hold the missing residues too, which a refused template's row may have
// left out.
std::string jump_note(const std::vector<PlacedResidue>& placed, std::size_t row_residues)
{
    std::string jumps;
    std::size_t count = 0;
    for (std::size_t i = 1; i < placed.size(); ++i) {
        const TemplateResidue& before = *placed[i - 1].residue;
        const TemplateResidue& after = *placed[i].residue;
        // Neighbouring places are no jump. A jump that starts at or beyond the row's last residue
        // is passed over, since the row does not reach across it and cannot have left anything out
        // there.
        if (placed[i].position - placed[i - 1].position <= 1 ||
            static_cast<std::size_t>(placed[i - 1].position) >= row_residues)
            continue;
        // The fourth jump is replaced by dots and ends the search, so the count never goes
        // further.
        if (count++ == kListedJumps) {
            jumps += ", ...";
            break;
        }
        // The missing numbers lie strictly between the two residues: from 27 to 31 they are 28 to
        // 30, from 27 to 29 only 28, which takes the singular wording.
        const long long first = before.number + 1, last = after.number - 1;
        jumps += std::string(jumps.empty() ? "" : ", ") + "from " + label(before) + " to " + label(after) +
                 (first == last ? " (residue " + std::to_string(first) + " missing)"
                                : " (residues " + std::to_string(first) + " to " + std::to_string(last) + " missing)");
    }
    if (jumps.empty())
        return {};
    return "; the file's numbering jumps " + jumps + ", as where a loop is not resolved: residues take their " +
           "places along the aligned sequence by their numbers, so the row must hold a residue code for each " +
           "missing residue too, which the model then takes nothing from";
}

// Consecutive residues whose C-alphas lie outside bonding distance, as a warning; empty
// when there are none.
std::string bond_warning(const std::vector<PlacedResidue>& placed, const std::string& file, const std::string& id)
{
    std::size_t far = 0;
    std::string first;
    for (std::size_t i = 1; i < placed.size(); ++i) {
        // Only residues in adjacent places should be bonded. Across an unresolved loop the
        // C-alphas may lie far apart without anything being wrong.
        if (placed[i].position != placed[i - 1].position + 1)
            continue;
        const TemplateAtom* a = placed[i - 1].residue->alpha_carbon();
        const TemplateAtom* b = placed[i].residue->alpha_carbon();
        // Without both C-alphas there is no distance to judge; those missing from aligned residues
        // get a warning of their own in compare_templates.
        if (!a || !b)
            continue;
        const double d = distance(*a, *b);
        // Both limits count as bonded, so exactly 2.5 A or 4.5 A gives no warning.
        if (d >= kBondedLow && d <= kBondedHigh)
            continue;
        // Counts each pair, but writes out only the first three; the dots at the end of the
        // message show that there are more.
        if (far++ < kListedDistances)
            first += std::string(first.empty() ? "" : ", ") + label(*placed[i - 1].residue) + " and " +
                     label(*placed[i].residue) + " (" + orv::Numbers::Fixed(d, 2) + " A, lines " +
                     std::to_string(a->line) + " and " + std::to_string(b->line) + ")";
    }
    if (far == 0)
        return {};
    return "warning: the template file " + file + " of " + id + " has " + std::to_string(far) +
           (far == 1 ? " pair" : " pairs") + " of consecutive residues whose C-alphas lie outside " +
           orv::Numbers::General(kBondedLow) + " to " + orv::Numbers::General(kBondedHigh) +
           " A of each other (bonded C-alphas lie 3.8 A apart, 2.9 A across a cis peptide): " + first +
           (far > kListedDistances ? ", ..." : "") + "; the model takes them as they are";
}

// The HETATM residues the reader left out, as "residue 28 (ABA, line 206) is a HETATM
// residue ...".
std::string hetero_residues(const std::vector<const LeftOutResidue*>& residues)
{
    std::string listed;
    for (std::size_t i = 0; i < residues.size() && i < kListedDifferences; ++i)
        listed += (i ? ", " : "") + std::to_string(residues[i]->number) + " (" + residues[i]->name + ", line " +
                  std::to_string(residues[i]->line) + ")";
    if (residues.size() > kListedDifferences)
        listed += ", ...";
    const bool one = residues.size() == 1;
    return (one ? "residue " : std::to_string(residues.size()) + " residues, ") + listed +
           (one ? " is a HETATM residue that qova does not read as an amino acid"
                : ", are HETATM residues that qova does not read as amino acids") +
           " (it reads the modified amino acids of its list, such as MSE, SEP and TPO, as their parents)";
}

// Two C-alphas the alignment pairs with the target that lie on one another, as the
// reason to refuse the template; empty when there are none.
std::string coinciding(const std::vector<const TemplateResidue*>& paired, const std::string& file,
                       const std::string& id)
{
    // Compares each pair once, not just neighbours, because atoms far apart in the chain can
    // coincide too. The work grows with the square of the aligned residues, and the first pair
    // found ends it.
    for (std::size_t i = 0; i < paired.size(); ++i)
        for (std::size_t j = i + 1; j < paired.size(); ++j) {
            // Dereferenced without a test: the caller must pass only residues that have a C-alpha,
            // as compare_templates does when it fills paired_alphas.
            const TemplateAtom& a = *paired[i]->alpha_carbon();
            const TemplateAtom& b = *paired[j]->alpha_carbon();
            const double d = distance(a, b);
            if (d < kCoincident)
                return "the template file " + file + " of " + id + " is no usable structure: the C-alphas of its " +
                       "residues " + label(*paired[i]) + " and " + label(*paired[j]) + " (lines " +
                       std::to_string(a.line) + " and " + std::to_string(b.line) + ") lie " +
                       orv::Numbers::Fixed(d, 2) + " A apart, and no two C-alphas of a protein lie closer than " +
                       orv::Numbers::General(kCoincident) + " A";
        }
    return {};
}

}  // namespace

std::vector<std::string> alignment_records(const std::vector<std::string>& lines)
{
    std::size_t used = lines.size();
    while (used > 0 && is_blank(lines[used - 1]))
        --used;
    // Rounds up to whole records, so the last one keeps its closing empty line if the file has it.
    // With 9 used lines there are 2 records: 10 lines are kept of a 12-line file, and 9 of a
    // 9-line one.
    const std::size_t records = (used + kRecordLines - 1) / kRecordLines;
    const auto end = static_cast<std::ptrdiff_t>(std::min(lines.size(), records * kRecordLines));
    std::vector<std::string> kept(lines.begin(), lines.begin() + end);
    // Blanks after an identifier or an aligned sequence are no part of it, as blanks
    // after the fields of a comment or structure line are none of theirs.
    for (std::size_t n = 0; n < kept.size(); ++n)
        if (n % kRecordLines == kIdentifierLine || n % kRecordLines == kSequenceLine)
            kept[n].erase(kept[n].find_last_not_of(" \t") + 1);
    return kept;
}

// Returns the first reason the alignment cannot be used, or nullopt. Only the text is judged here;
// no template file is opened. Each step relies on those before it, so a new check belongs after
// the ones that make its lines and fields certain to exist.
std::optional<std::string> alignment_fault(const std::vector<std::string>& all_lines, const std::string& targetID)
{
    const auto lines = alignment_records(all_lines);
    if (lines.empty())
        return "the alignment has no aligned sequence";
    // First line of the last record, which must be the target's: 9 or 10 lines both give 5, and a
    // single record gives 0.
    const std::size_t last = (lines.size() - 1) / kRecordLines * kRecordLines;
    // The target's record before the last is named as such before anything else, as its
    // lines (a sequence line in place of a structure line) would otherwise be taken for
    // a faulty template's.
    auto has_identifier = [&](std::size_t first) {
        // The index is tested because this runs before record_fault, when the last record may
        // still be a lone comment line.
        return first + kIdentifierLine < lines.size() && starts_with(lines[first + kIdentifierLine], ">P1;");
    };
    if (!has_identifier(last) || identifier_of(lines, last) != targetID)
        for (std::size_t first = 0; first < last; first += kRecordLines)
            if (has_identifier(first) && identifier_of(lines, first) == targetID)
                return "the target's record " + targetID + " (" + line_number(first) +
                       ") must be the alignment's last record; the last is " +
                       (has_identifier(last) ? identifier_of(lines, last) + " " : std::string()) + "(" +
                       line_number(last) + ")";
    // Includes the last record. Once this loop is through, each record has an identifier, a
    // structure line and a sequence line, and the code below uses them without further tests.
    for (std::size_t first = 0; first <= last; first += kRecordLines)
        if (auto fault = record_fault(lines, first, first == last))
            return fault;
    const std::string last_id = identifier_of(lines, last);
    // An earlier record with the target's name was already reported above, so here the name occurs
    // nowhere in the alignment.
    if (last_id != targetID)
        return "the alignment has no record of the target " + targetID + ": its last record is " + last_id + " (" +
               line_number(last) + ")";
    if (last == 0)
        return "the alignment has no template: its only record is the target's";
    // The search above was skipped when the last record is the target's, so a template that shares
    // its name is caught only here.
    for (std::size_t first = 0; first < last; first += kRecordLines)
        if (identifier_of(lines, first) == targetID)
            return "the template record at " + line_number(first) + " is named like the target, " + targetID +
                   ": a template needs an identifier of its own, as the run's files are named after both";
    for (std::size_t first = 0; first < last; first += kRecordLines) {
        const std::string& comment = lines[first];
        // A comment starting with "C;query_length" is not searched for an e-value. A comment
        // without such a field is accepted; only a field that is present has to be a usable
        // number.
        const auto field = starts_with(comment, "C;query_length") ? std::nullopt : comment_evalue_field(comment);
        if (!field)
            continue;
        const auto evalue = orv::Numbers::ReadReal(*field, orv::Numbers::Range::AtLeast(0));
        if (!evalue)
            return "the comment line of the template " + identifier_of(lines, first) + " (" + line_number(first) +
                   ") gives an e-value that cannot weigh it: " + evalue.error;
    }
    // Must come after the record checks, which ensure the sequence lines exist, and before the
    // loop below, which reads the target's row with a template's column index.
    if (auto fault = rows_fault(lines))
        return fault;
    const std::string target = aligned_columns(lines[last + kSequenceLine]);
    for (std::size_t first = 0; first < last; first += kRecordLines) {
        const std::string row = aligned_columns(lines[first + kSequenceLine]);
        // One column where a template and the target both have a residue is enough, in whichever
        // template it occurs.
        for (std::size_t m = 0; m < row.size(); ++m)
            if (row[m] != '-' && target[m] != '-')
                return std::nullopt;
    }
    return "no template residue is aligned with a target residue: in every column where the target has a "
           "residue, each template row has a gap, so no template gives the model anything";
}

// Whether the residue name in a template file may stand under this letter of the aligned row. A
// name with a known parent amino acid must match its letter. An unknown name contradicts nothing
// and fits each letter, except PCA, which fits only Q and E.
bool residue_fits_letter(const std::string& name, char letter)
{
    const std::string plain = trimmed(name);
    if (const auto parent = amino_acid_letter(plain))
        return *parent == letter;
    // Pyroglutamate comes from a glutamine or a glutamate; any other name is unknown.
    return plain != "PCA" || letter == 'Q' || letter == 'E';
}

// Compares each template file with its aligned row. The first refusal ends the work and is
// returned along with the warnings gathered so far. Needs lines that alignment_fault has passed:
// for an empty alignment the size minus one below would wrap. Content problems refuse a template
// only if the alignment pairs some of its residues with the target; a file that cannot be opened
// or parsed is refused regardless.
TemplateFindings compare_templates(const std::vector<std::string>& all_lines, const std::string& input_dir)
{
    TemplateFindings found;
    const auto lines = alignment_records(all_lines);
    const std::size_t last = (lines.size() - 1) / kRecordLines * kRecordLines;
    const std::string target = aligned_columns(lines[last + kSequenceLine]);
    for (std::size_t first = 0; first < last; first += kRecordLines) {
        const std::string id = identifier_of(lines, first);
        // The file is named by the identifier's first five characters: "1abcA_2" reads
        // "1abcA.atm", so templates that differ only after them share one file. The folder is
        // joined as given and must already end with its separator.
        const std::string file = input_dir + id.substr(0, 5) + ".atm";
        const StructureLine structure_line = read_structure_line(lines[first + kStructureLine]);
        const long long start = structure_line.start;
        const std::string row = aligned_columns(lines[first + kSequenceLine]);
        // Counts the columns in which this template and the target both have a residue. Zero means
        // the template gives the model nothing, which turns several refusals below into warnings.
        std::size_t paired = 0;
        for (std::size_t m = 0; m < row.size() && m < target.size(); ++m)
            paired += row[m] != '-' && target[m] != '-';

        const auto atoms = read_lines(file);
        if (!atoms) {
            found.refusal = "cannot open the template file " + file + ": " + why_unreadable(file);
            return found;
        }
        const TemplateStructure structure = read_template_structure(*atoms);
        if (!structure.fault.empty()) {
            found.refusal = "the template file " + file + " of " + id + " cannot be used: " + structure.fault;
            return found;
        }
        // Each residue from the start residue on, with its 1-based place among the residues of the
        // aligned row; place 1 is the start residue.
        const std::vector<PlacedResidue> placed = residues_from(structure, start);
        if (placed.empty()) {
            const std::string why = "the template file " + file + " of " + id + " " +
                                    why_unusable(*atoms, structure, start);
            if (paired > 0) {
                found.refusal = why + ", and the alignment pairs " + std::to_string(paired) +
                                " of its residues with the target";
                return found;
            }
            found.warnings.push_back("warning: " + why + "; the alignment pairs none of its residues with the "
                                     "target, so it takes no part in the model");
            continue;
        }
        if (!structure.cut_short.empty())
            found.warnings.push_back("warning: the template file " + file + " of " + id + " is read up to its " +
                                     structure.cut_short + " (another chain or model); the records from there on "
                                     "are left out");
        // The chain the structure line names may be another than the first, the one read.
        std::string chain_note;
        // Only noted here, because the note has three uses below: it is added to a sequence
        // mismatch, it becomes a refusal of its own when the chains differ, or it ends as a
        // warning.
        if (!structure_line.chain.empty() && structure.holds_another_chain())
            chain_note = "the structure line of the template " + id + " (" +
                         line_number(first + kStructureLine) + ") names chain " + structure_line.chain +
                         ", but only the first chain of a template file is read: " + file + " is read up to " +
                         structure.first_chain_end();
        // Looked up by place in the row. The pointers lead into `structure`, which lives until the
        // end of this template's turn.
        std::map<long long, const TemplateResidue*> residues;
        for (const auto& [position, residue] : placed)
            residues.emplace(position, residue);

        std::vector<Difference> differences;
        std::vector<const TemplateResidue*> paired_alphas;
        // `position` counts the row's residues, `compared` those the file has too, and
        // `without_alpha` the residues paired with the target that lack a C-alpha.
        std::size_t position = 0, compared = 0, without_alpha = 0;
        std::vector<std::size_t> lacking;
        std::string first_without_alpha;
        for (std::size_t m = 0; m < row.size(); ++m) {
            const char letter = row[m];
            if (letter == '-')
                continue;
            // Gaps do not advance the place: in "A--C" the C has place 2.
            ++position;
            const auto residue = residues.find(static_cast<long long>(position));
            if (residue == residues.end()) {
                // A residue the file lacks is no difference and does not count as compared. It
                // gets a warning further down, not a refusal.
                lacking.push_back(position);
                continue;
            }
            ++compared;
            if (!residue_fits_letter(residue->second->name, letter))
                differences.push_back({position, label(*residue->second), residue->second->name, letter});
            // Only residues under a target residue matter to the model, so only their C-alphas are
            // collected or missed.
            if (m < target.size() && target[m] != '-') {
                if (residue->second->alpha_carbon())
                    paired_alphas.push_back(residue->second);
                else if (without_alpha++ == 0)
                    first_without_alpha = label(*residue->second);
            }
        }
        const std::string where = " (file " + file + ", from its start residue " + std::to_string(start) + " on)";
        // Comes before the chain check, since a wrong chain often shows as a mismatch and this
        // message then carries the chain note as a likely cause. A template without paired
        // residues gets past it with any number of differences.
        if (!differences.empty() && paired > 0 && !are_point_mutations(differences, compared)) {
            found.refusal = "the template " + id + " does not match its aligned sequence" + where + ": " +
                            std::to_string(differences.size()) + " of " + std::to_string(compared) +
                            " residues differ, first at residue " + listed(differences) + " (" + kMutationRule + ")" +
                            insertion_note(placed) + jump_note(placed, position) +
                            (chain_note.empty() ? "" : "; " + chain_note);
            return found;
        }
        // Only the first chain is read: where the line names another, the model would be
        // built from a chain the alignment does not name. A first chain without a segment
        // id (columns 73-76; the chain column is blank) is taken for chain A.
        if (!chain_note.empty() && paired > 0) {
            const std::string& segment = structure.segment;
            // With no segment id, a line naming chain A is accepted and one naming B refused. With
            // segment B, a line naming B is accepted and one naming A refused. Accepted cases
            // still get the warning below.
            if (segment.empty() ? structure_line.chain != "A" : segment != structure_line.chain) {
                found.refusal = chain_note + "; the file's first chain is " +
                                (segment.empty() ? std::string("unnamed (no segment id), so taken for chain A")
                                                 : "segment " + segment) +
                                ": give chain " + structure_line.chain + " as a template file of its own";
                return found;
            }
        }
        // Also true when the file has none of the paired residues at all, as they never reached
        // paired_alphas.
        if (paired > 0 && paired_alphas.empty()) {
            found.refusal = "the template file " + file + " of " + id + " has no C-alpha atom for any of the " +
                            std::to_string(paired) + " residues the alignment pairs with the target, counted from "
                            "its start residue " + std::to_string(start) + " (a C-alpha is named \" CA \" in columns 13-16)";
            return found;
        }
        if (const std::string coincide = coinciding(paired_alphas, file, id); !coincide.empty()) {
            found.refusal = coincide;
            return found;
        }
        // What is left here are point mutations, or differences in a template that has no residue
        // paired with the target.
        if (!differences.empty())
            found.warnings.push_back("warning: the template " + id + " differs from its aligned sequence" + where +
                                     " at residue " + listed(differences) + "; the file's residues are used (" +
                                     kMutationRule + ")");
        if (!chain_note.empty())
            found.warnings.push_back("warning: " + chain_note + ", and what follows is left out");
        // A residue the file writes as a HETATM residue that is no amino acid of qova's
        // list is there, but left out: it is named as such, the others as missing.
        std::vector<const LeftOutResidue*> hetero;
        // Residue numbers for the message, while `lacking` holds places in the row.
        std::vector<long long> missing;
        for (const std::size_t at : lacking) {
            const long long number = number_at(residues, static_cast<long long>(at), start);
            const auto left_out = std::find_if(structure.left_out.begin(), structure.left_out.end(),
                                               [number](const LeftOutResidue& r) {
                                                   // number_at gives a plain number without an
                                                   // insertion code, so only a left-out residue with a
                                                   // blank code can be the one meant.
                                                   return r.number == number && r.insertion == ' ';
                                               });
            if (left_out != structure.left_out.end())
                hetero.push_back(&*left_out);
            else
                missing.push_back(number);
        }
        if (!hetero.empty())
            found.warnings.push_back("warning: the template file " + file + " of " + id + ": " +
                                     hetero_residues(hetero) + "; the model takes nothing from " +
                                     (hetero.size() == 1 ? "it" : "them") + " there");
        if (!missing.empty()) {
            // A TER, or the end of the first model, before the residues the file lacks ended the reading there.
            const bool after_end = static_cast<long long>(lacking.back()) > placed.back().position;
            // Tells why the reading ended, and only if the last place lacking lies beyond the last
            // residue read; a hole inside the chain has another cause. `lacking` is in ascending
            // order, so its last entry is the furthest. A TER line is named in preference to the
            // end of the model.
            std::string stop;
            if (after_end && structure.ter_line != 0)
                stop = "; the file is read up to " + structure.first_chain_end() +
                       ", as only the first chain of a template file is read (a TER inside a chain ends it too)";
            else if (after_end && structure.model_end_line != 0)
                stop = "; the file is read up to its line " + std::to_string(structure.model_end_line) + ", " +
                       (structure.model_end_record.starts_with("END") ? "an " : "a ") + structure.model_end_record +
                       " record, as only the first model of a template file is read (an END or ENDMDL record inside a "
                       "chain ends it too)";
            // By now `position` is the total number of residues in the aligned row.
            found.warnings.push_back("warning: the template file " + file + " has no atoms for " +
                                     std::to_string(missing.size()) + " of the " + std::to_string(position) +
                                     " residues the alignment gives " + id + ", first residue " +
                                     std::to_string(missing.front()) + "; the model takes nothing from it there" +
                                     stop);
        }
        // Some paired residues have a C-alpha, or the template would have been refused above; this
        // names how many do not.
        if (without_alpha > 0)
            found.warnings.push_back("warning: the template file " + file + " of " + id + " has no C-alpha atom (\" CA "
                                     "\" in columns 13-16) for " + std::to_string(without_alpha) + " of the " +
                                     std::to_string(paired) + " residues the alignment pairs with the target, first "
                                     "residue " + first_without_alpha + "; the model takes nothing from it there");
        // Looks at all residues read from the file, whether or not the alignment pairs them with
        // the target.
        if (const std::string bonds = bond_warning(placed, file, id); !bonds.empty())
            found.warnings.push_back(bonds);
    }
    return found;
}

}  // namespace qova
