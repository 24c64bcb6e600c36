// The first stage of qova: makes template identifiers unique, copies the
// template structures, writes the alignment without the target's gap columns,
// cuts each template to its PIR start residue and writes it in target numbering.
#pragma once

#include <string>

namespace qova {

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
