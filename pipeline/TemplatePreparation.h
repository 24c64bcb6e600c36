// The first stage of qova: makes template identifiers unique, copies the
// template structures, writes the alignment without the target's gap columns,
// cuts each template to its PIR start residue and writes it in target numbering.
#pragma once

#include <string>
#include <vector>

namespace qova {

// The start residue of a template's PIR structure line: the field that begins at its
// 18th character, read as a leading decimal ("structureX:1abcA:5: ..." gives 5).
int structure_start(const std::string& line);

// A template's lines from its PIR start residue on, the residue numbers (chain and
// number columns read as one decimal) renumbered from 1; reading stops at the first
// line of four characters or fewer.
std::vector<std::string> cut_template_lines(const std::vector<std::string>& atoms, int start);

// A cut template in target numbering, one file's lines each: with the target's residue
// names, with the template's own names, and the information lines of every C-alpha
// (pair number, new and original index, template letter). Pairs come from the aligned
// rows of the template and the target; the atoms are read up to "END" or "TER".
struct NumberedTemplate {
    std::vector<std::string> numbered, named, info;
};
NumberedTemplate number_template(const std::vector<std::string>& atoms, const std::string& aligned,
                                 const std::string& target);

class handle_templates {
public:
    // Runs the four steps in order; 0 as soon as one of them fails.
    int handle_temp(std::string input_dir, std::string aln_file, std::string targetID,
                    std::string output_dir, std::string app_dir);

    int check_template(std::string aln_file, std::string input_dir, std::string work_dir,
                       std::string targetID);
    int gen_alignment(std::string aln_file, std::string work_dir, std::string output_dir,
                      std::string targetID);
    int cut_template(std::string aln_file, std::string work_dir, std::string output_dir,
                     std::string targetID);
    int gen_template(std::string aln_file, std::string cut_dir, std::string output_dir,
                     std::string targetID);

    static std::string residue_name_transfer(char letter);
};

}  // namespace qova
