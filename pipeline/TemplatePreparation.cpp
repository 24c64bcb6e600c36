/*
 * Turns an alignment and its templates' structure files into templates numbered by target
 * position. handle_temp runs four steps in order, which hand data on through folders under the
 * output folder, all named after the target. check_template writes the working alignment and
 * structure copies that the other three depend on; cut_template renumbers those copies, and
 * gen_template reads the result. gen_alignment's reduced alignment is read by no later step here.
 * A step returns 1 when done and 0 to end the stage, and the last record of the alignment is taken
 * as the target.
 */
#include "TemplatePreparation.h"

#include "AlignmentCheck.h"
#include "FileSystem.h"
#include "Identifiers.h"
#include "ResidueTables.h"
#include "StructureLine.h"
#include "TextInput.h"

#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace qova {

namespace {

constexpr const char* kNoAlignment = "cannot open the alignment file";
constexpr const char* kNoTemplate = "cannot open the template file";

// Role of a line of a five-line PIR record from its 1-based number.
enum class PirRole { separator = 0, comment = 1, identifier = 2, structure = 3, sequence = 4 };

PirRole role_of(std::size_t line_number)
{
    return static_cast<PirRole>(line_number % 5);
}

bool is_template_id_line(const std::string& line)
{
    return line.size() > 4 && starts_with(line, ">P1;");
}

// One identifier line is the target's and is not counted. An alignment without identifier lines
// gives 0, as the unsigned subtraction would wrap.
std::size_t count_templates(const std::vector<std::string>& lines)
{
    std::size_t count = 0;
    for (const auto& line : lines)
        count += is_template_id_line(line);
    return count == 0 ? 0 : count - 1;
}

}  // namespace

// The qualified name is needed: unqualified, the call would find this member first and recurse
// without end.
std::string handle_templates::residue_name_transfer(char letter)
{
    return qova::residue_name_transfer(letter);
}

int handle_templates::handle_temp(std::string input_dir, std::string aln_file, std::string targetID,
                                  std::string output_dir, std::string /*app_dir*/)
{
    // The identifier becomes part of folder and file names, so it is checked before the first
    // folder is made.
    if (refuse_unsafe_identifier(targetID))
        return 0;
    // The alignment is only read where it is; its working copy takes its name.
    if (!is_file_name(aln_file)) {
        std::cout << "the alignment must be a file name inside the input folder, without \"/\": " << aln_file << '\n';
        return 0;
    }
    // The paths are joined as plain text, so input_dir and output_dir must end with "/".
    const std::string work_dir = output_dir + targetID + "_temp/";
    make_dir(work_dir);

    struct Step {
        const char* name;  // as in "before <name>" and "after <name>"
        const char* done;
        std::function<int()> run;
    };
    // The order matters: the second and third steps read what the first leaves in work_dir, and
    // the fourth reads the cut files of the third.
    const Step steps[] = {
        {"check templates", "checking templates is done!",
         [&] { return check_template(aln_file, input_dir, work_dir, targetID); }},
        {"generate alignmen", "generating new alignment is done!",
         [&] { return gen_alignment(aln_file, work_dir, output_dir, targetID); }},
        {"cut templates", "cutting templates is done!",
         [&] { return cut_template(aln_file, work_dir, output_dir, targetID); }},
        {"generate templates", "generating templates is done!",
         [&] { return gen_template(aln_file, output_dir + targetID + "_temp_cut/", output_dir, targetID); }},
    };
    for (const auto& step : steps) {
        std::cout << "before " << step.name << '\n';
        const int result = step.run();
        if (result == 1)
            std::cout << step.done << '\n';
        std::cout << "after " << step.name << '\n';
        if (result == 0)
            return 0;
    }
    return 1;
}

// Copies the alignment with a distinct identifier for each template, and each template's structure
// under that identifier, by which later steps find it. The text is collected in memory and written
// last, so a call that fails on a template writes no working alignment.
int handle_templates::check_template(std::string aln_file, std::string input_dir, std::string work_dir,
                                     std::string targetID)
{
    // The alignment is read and checked whole before its working copy is written.
    const auto read = read_lines(input_dir + aln_file);
    if (!read) {
        std::cout << kNoAlignment << '\n';
        return 0;
    }
    if (const auto fault = alignment_fault(*read, targetID)) {
        std::cout << *fault << '\n';
        return 0;
    }
    const auto lines = alignment_records(*read);
    std::ostringstream out;
    std::set<std::string> used;
    // A template whose structure file is missing ends the stage here, naming the file.
    // A renamed record's file is its record's own, named after the identifier it had.
    auto copy_structure = [&](const std::string& record_id, const std::string& id) {
        // The first five characters of the identifier name the file, so "1abcA_2" reads
        // "1abcA.atm".
        const std::string structure = input_dir + record_id.substr(0, 5) + ".atm";
        if (copy_file(structure, work_dir + id + ".atm"))
            return true;
        std::cout << kNoTemplate << ' ' << structure << '\n';
        return false;
    };
    for (std::size_t n = 1; n <= lines.size(); ++n) {
        const std::string& line = lines[n - 1];
        if (role_of(n) != PirRole::identifier) {
            out << line << '\n';
            continue;
        }
        const std::string id = from_column(line, 5);
        if (refuse_unsafe_identifier(id))
            return 0;
        // The target has no structure to copy. Its identifier does not enter the used set, which
        // is why the renaming below compares with it separately.
        if (id == targetID) {
            out << line << '\n';
        } else if (!used.count(id)) {
            out << line << '\n';
            used.insert(id);
            if (!copy_structure(id, id))
                return 0;
        } else {
            // The first free number is taken: where the length limit leaves room, a second "1abcA"
            // becomes "1abcA1" and a third "1abcA2", as 1 is then in use.
            for (int k = 1; k <= 1000; ++k) {
                // The number replaces the identifier's last characters where it would make
                // it longer than an identifier may be.
                const std::string number = std::to_string(k);
                const std::string renamed = id.substr(0, kLongestIdentifier - number.size()) + number;
                if (used.count(renamed) || renamed == targetID)
                    continue;
                out << line.substr(0, 4) << renamed << '\n';
                used.insert(renamed);
                if (!copy_structure(id, renamed))
                    return 0;
                break;
            }
        }
    }
    write_text(work_dir + aln_file, out.str());
    return 1;
}

// Reduces each row to the columns where the target has a residue, so that a row's index is a
// target position. With target "AC-D", the row "A-GD" becomes "A-D" and the target itself "ACD".
int handle_templates::gen_alignment(std::string aln_file, std::string work_dir, std::string output_dir,
                                    std::string targetID)
{
    const auto lines = read_lines(work_dir + aln_file);
    if (!lines) {
        std::cout << kNoAlignment << '\n';
        return 0;
    }
    std::string target;
    std::size_t target_line = 0;
    // Each sequence row overwrites the one before, which leaves the last record's as the target.
    // This takes a pass of its own, because the rows above the target are filtered by it.
    for (std::size_t n = 1; n <= lines->size(); ++n)
        if (role_of(n) == PirRole::sequence) {
            target = (*lines)[n - 1];
            target_line = n;
        }

    std::ostringstream out;
    for (std::size_t n = 1; n <= lines->size(); ++n) {
        std::string line = (*lines)[n - 1];
        if (role_of(n) != PirRole::sequence) {
            out << line << '\n';
            continue;
        }
        // A template's residue the model cannot take covers no target residue.
        if (n != target_line) {
            const std::string id = from_column((*lines)[n - 3], 5);
            if (refuse_unsafe_identifier(id))
                return 0;
            const std::string file = work_dir + id + ".atm";
            const auto atoms = read_lines(file);
            if (!atoms) {
                std::cout << kNoTemplate << ' ' << file << '\n';
                return 0;
            }
            // Masking has to come before the columns are dropped: residues are counted along the
            // whole row, and those opposite target gaps count too.
            line = row_of_usable_residues(line, read_template_structure(*atoms),
                                          read_structure_line((*lines)[n - 2]).start);
        }
        std::string kept;
        for (std::size_t m = 0; m < line.size() && m < target.size(); ++m)
            if (target[m] != '-' && target[m] != '*')
                kept += line[m];
        out << kept << '\n';
    }
    write_text(output_dir + targetID + "_align.pir", out.str());
    return 1;
}

// Writes each template from its start residue on, with its residues renumbered by position. The
// identifier is remembered from the last identifier line until the structure line that follows it.
int handle_templates::cut_template(std::string aln_file, std::string work_dir, std::string output_dir,
                                   std::string targetID)
{
    const std::string cut_dir = output_dir + targetID + "_temp_cut/";
    make_dir(cut_dir);
    const auto lines = read_lines(work_dir + aln_file);
    if (!lines) {
        std::cout << kNoAlignment << '\n';
        return 0;
    }
    const std::size_t templates = count_templates(*lines);
    std::size_t done = 0;
    std::string id;
    for (const auto& line : *lines) {
        // Stops before the target's structure line, for which no structure file was copied. With
        // three identifier lines the loop ends after the second structure line; with the target
        // alone it ends at once, and the step still succeeds.
        if (done >= templates)
            break;
        if (line.size() <= 4)
            continue;
        if (starts_with(line, ">P1;")) {
            id = line.substr(4);
            if (refuse_unsafe_identifier(id))
                return 0;
            continue;
        }
        if (!starts_with(line, "structure"))
            continue;
        const StructureLine structure_line = read_structure_line(line);
        if (!structure_line.error.empty()) {
            std::cout << "the structure line of " << id << " cannot be used: " << structure_line.error << '\n';
            return 0;
        }
        std::cout << id << '\n';
        const std::string file = work_dir + id + ".atm";
        const auto atoms = read_lines(file);
        if (!atoms) {
            std::cout << kNoTemplate << ' ' << file << '\n';
            return 0;
        }
        const TemplateStructure structure = read_template_structure(*atoms);
        if (!structure.fault.empty()) {
            std::cout << "the template file " << file << " cannot be used: " << structure.fault << '\n';
            return 0;
        }
        write_lines(cut_dir + id + ".atm", cut_template_lines(structure, structure_line.start));
        ++done;
    }
    return 1;
}

// Pairs identifiers and rows by their order in the working alignment, which still has the columns
// where the target has a gap. number_template needs those columns to keep its count of template
// residues right.
int handle_templates::gen_template(std::string aln_file, std::string cut_dir, std::string output_dir,
                                   std::string targetID)
{
    const auto lines = read_lines(output_dir + targetID + "_temp/" + aln_file);
    if (!lines) {
        std::cout << kNoAlignment << '\n';
        return 0;
    }
    const std::size_t templates = count_templates(*lines);
    std::vector<std::string> ids, sequences;
    for (std::size_t n = 1; n <= lines->size(); ++n) {
        const std::string& line = (*lines)[n - 1];
        if (is_template_id_line(line) && ids.size() < templates)
            ids.push_back(line.substr(4));
        if (role_of(n) == PirRole::sequence)
            sequences.push_back(line);
    }
    const std::string target = sequences.empty() ? std::string() : sequences.back();
    const std::string numbered_dir = output_dir + targetID + "_temp1";
    const std::string named_dir = output_dir + targetID + "_temp2";
    make_dir(numbered_dir);
    make_dir(named_dir);

    // There is one identifier fewer than there are records, so the target's row, the last, is not
    // treated as a template.
    for (std::size_t j = 0; j < ids.size() && j < sequences.size(); ++j) {
        const std::string& id = ids[j];
        if (refuse_unsafe_identifier(id))
            return 0;
        const auto atoms = read_lines(cut_dir + id + ".atm");
        if (!atoms) {
            std::cout << kNoTemplate << ' ' << cut_dir + id + ".atm" << '\n';
            return 0;
        }
        const NumberedTemplate files = number_template(*atoms, sequences[j], target);
        write_lines(numbered_dir + "/" + id + ".atm", files.numbered);
        write_lines(named_dir + "/" + id + ".atm", files.named);
        write_lines(named_dir + "/" + id + "_info.txt", files.info);
    }
    return 1;
}

// Turns letters into gaps where the structure has no residue with a C-alpha at that position. If
// positions 1 and 3 are usable, "AC-D" becomes "A--D": C is position 2, and D is position 3
// because the gap is not counted.
std::string row_of_usable_residues(std::string row, const TemplateStructure& structure, long long start)
{
    std::set<long long> usable;
    for (const auto& [position, residue] : residues_from(structure, start))
        if (residue->alpha_carbon())
            usable.insert(position);
    long long position = 0;
    // The order of the tests matters: position advances only for a letter that is neither a gap
    // nor the end mark.
    for (char& letter : row)
        if (letter != '-' && letter != '*' && !usable.count(++position))
            letter = '-';
    return row;
}

std::vector<std::string> cut_template_lines(const TemplateStructure& structure, long long start)
{
    std::vector<std::string> cut;
    for (const auto& [position, residue] : residues_from(structure, start))
        for (const auto& atom : residue->atoms) {
            std::ostringstream line;
            // Blanks column 17, the alternate location, and column 27, the insertion code. The
            // position is right-aligned in columns 22-26, so it also replaces the chain letter in
            // column 22.
            line << atom.record.substr(0, 16) << ' ' << atom.record.substr(17, 4) << std::setw(5) << position << ' '
                 << from_column(atom.record, 28);
            cut.push_back(line.str());
        }
    return cut;
}

// Walks the row and the target side by side and writes the template's atoms under target
// positions. With aligned "ACD" and target "A-D", the last column is template residue 3 and target
// position 2, so the atoms of residue 3 are numbered 2 and the info entry has ID 2, new index 2
// and original index 3.
NumberedTemplate number_template(const std::vector<std::string>& atoms, const std::string& aligned,
                                 const std::string& target)
{
    NumberedTemplate files;
    const TemplateStructure structure = read_template_structure(atoms);
    std::map<long long, const TemplateResidue*> at;
    // The cut file numbers its residues from 1, hence the start of 1. Should a position come
    // twice, emplace keeps the first residue.
    for (const auto& [position, residue] : residues_from(structure, 1))
        at.emplace(position, residue);
    long long target_pos = 0, template_pos = 0, pair = 0, serial = 0, last_info = -1;
    for (std::size_t m = 0; m < aligned.size(); ++m) {
        if (aligned[m] == '*')
            continue;
        // Past the end of a shorter target each column counts as a target gap, so no atoms are
        // written for it.
        const char t = m < target.size() ? target[m] : '-';
        // Both counts advance before a column is skipped; otherwise a gap on one side would shift
        // the numbering of the residues after it.
        target_pos += t != '-';
        template_pos += aligned[m] != '-';
        if (t == '-' || aligned[m] == '-')
            continue;
        // Counted before the structure is looked up, so the IDs in the info file skip a number
        // where a residue is absent or has no C-alpha.
        ++pair;
        const auto residue = at.find(template_pos);
        if (residue == at.end() || !residue->second->alpha_carbon())
            continue;
        for (const auto& atom : residue->second->atoms) {
            ++serial;
            std::ostringstream numbered, named;
            // This file takes the target's residue name, while the named one keeps columns 12-20
            // and with them the template's own. Both put the target position in columns 21-26,
            // which overwrites the chain letter.
            numbered << "ATOM" << std::setw(7) << serial << columns(atom.record, 12, 17) << residue_name_transfer(t)
                     << std::setw(6) << target_pos << from_column(atom.record, 27);
            named << "ATOM" << std::setw(7) << serial << columns(atom.record, 12, 20) << std::setw(6) << target_pos
                  << from_column(atom.record, 27);
            files.numbered.push_back(numbered.str());
            files.named.push_back(named.str());
            // A residue may hold several CA atoms, such as alternate locations; last_info limits
            // it to one entry of four lines.
            if (columns(atom.record, 14, 15) == "CA" && target_pos != last_info) {
                files.info.push_back("ID:" + std::to_string(pair));
                files.info.push_back("New index:" + std::to_string(target_pos));
                files.info.push_back("Original index:" + std::to_string(template_pos));
                files.info.push_back(std::string("Name:") + aligned[m]);
                last_info = target_pos;
            }
        }
    }
    // Added even when no column matched, so neither file is ever empty.
    files.numbered.push_back("END");
    files.named.push_back("END");
    return files;
}

}  // namespace qova
