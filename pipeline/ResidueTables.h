// Amino-acid tables of qova: one-letter to three-letter residue names and the
// BLOSUM62 substitution scores used to weight templates.
#pragma once

#include <optional>
#include <string>

namespace qova {

// The three-letter name of an upper-case one-letter code; "UNK" for any other character.
std::string residue_name_transfer(char letter);

// The one-letter code of an amino-acid residue name: the twenty standard names, their
// protonation variants of force fields and common modified residues (MSE, SEP, ...) by
// their parent; nothing for any other name (UNK, waters, ligands).
std::optional<char> amino_acid_letter(const std::string& name);

// BLOSUM62 entry at row i, column j in the order A R N D C Q E G H I L K M F P S T W Y V B Z X *.
int blosum_matrix_element(int i, int j);

// BLOSUM62 score of two residue letters (either case); "*" is the stop symbol and
// every other unknown character scores as A.
int residuepairs_comparison_score(char a, char b);

}  // namespace qova
