// Amino-acid tables of qova: one-letter to three-letter residue names and the
// BLOSUM62 substitution scores used to weight templates.
#pragma once

#include <string>

namespace qova {

// The three-letter name of an upper-case one-letter code; "UNK" for any other character.
std::string residue_name_transfer(char letter);

// BLOSUM62 entry at row i, column j in the order A R N D C Q E G H I L K M F P S T W Y V B Z X *.
int blosum_matrix_element(int i, int j);

// BLOSUM62 score of two residue letters (either case); "*" is the stop symbol and
// every other unknown character scores as A.
int residuepairs_comparison_score(char a, char b);

}  // namespace qova
