// The division stage of qova: cuts the target into domains by template
// coverage (filling the process-wide tables) and builds one C-alpha model per
// domain. Also the BLOSUM62 helpers and the rounding the stage is known by.
#pragma once

#include <optional>
#include <string>

namespace qova {

class divide_domains {
public:
    // The stage: division, model building, repair and gap filling of every domain.
    // Returns the number of domains, 0 when the alignment cannot be read or no domain was found.
    int divide_domain(std::string output_dir, std::string targetID, std::string temp1_dir,
                      std::string alignment, std::string app_dir, std::string R_dir, int iterations,
                      std::string variance);

    // Builds the C-alpha model of every domain; 0 as soon as one cannot be built.
    int gen_domain(std::string output_dir, std::string targetID, std::string temp1_dir, std::string alignment,
                   std::string app_dir, std::string R_dir, std::string target_sequence, int iterations,
                   std::string variance);

    // Reads the gap-free alignment and fills the domain tables; 0 when it cannot be opened.
    int divide(std::string output_dir, std::string targetID, std::string temp1_dir, std::string alignment);

    static int blosum_matrix_element(int i, int j);
    static int residuepairs_comparison_score(char a, char b);
    static float rndup(float x);
};

// The text of the e-value field of a PIR comment line; nothing when the line carries none.
std::optional<std::string> comment_evalue_field(const std::string& comment);

// The e-value a PIR comment line gives its template, its field read as a leading number
// (the default when the line does not carry one).
double comment_evalue(const std::string& comment);

}  // namespace qova
