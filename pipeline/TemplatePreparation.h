// The first stage of qova: makes template identifiers unique, copies the
// template structures, writes the alignment without the target's gap columns and
// without the template residues that have no C-alpha atom, cuts each template to its
// PIR start residue and writes it in target numbering.
#pragma once

#include "TemplateStructure.h"

#include <string>
#include <vector>

namespace qova {

// A template's atoms from its PIR start residue on, as the template reader takes them,
// each residue renumbered by its place along the aligned row (the start residue is 1)
// in columns 22-26, with blank alternate location and insertion code columns (only one
// location is read, and the place tells inserted residues apart); the rest is kept.
std::vector<std::string> cut_template_lines(const TemplateStructure& structure, long long start);

// The template's aligned row with a gap in place of every residue that has no C-alpha
// atom in its structure (a residue the file lacks, or one without " CA "): the model
// can take nothing from such a residue, so it covers no target residue. Residues take
// their places along the row from the start residue on, as the template reader gives them.
std::string row_of_usable_residues(std::string row, const TemplateStructure& structure, long long start);

// A cut template in target numbering, one file's lines each: with the target's residue
// names, with the template's own names, and the information lines of every C-alpha
// (pair number, new and original index, template letter). Pairs come from the aligned
// rows of the template and the target; the cut template is read with the template reader.
// A residue without a C-alpha atom gives no atoms, as the row of usable residues has a gap there.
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
