/*
 * Translates between one-letter codes and three-letter residue names and looks up substitution
 * scores, all from constant tables. A score takes two steps: each letter becomes an index through
 * kBlosumOrder, and the two indices pick an entry of kBlosum62, so both must keep the same order.
 * The two name conversions use separate tables and are not inverses: several names lead to one
 * letter, while a letter gives back just the standard name, so MSE becomes M but M becomes MET.
 */
#include "ResidueTables.h"

#include <array>
#include <cctype>
#include <map>
#include <string_view>

namespace qova {

namespace {

// A letter's position here is its row and column in kBlosum62: A is 0, W is 17 and the stop symbol
// 23. Moving a letter without its row and column would give wrong scores without any error.
constexpr std::string_view kBlosumOrder = "ARNDCQEGHILKMFPSTWYVBZX*";

constexpr int kBlosum62[24][24] = {
    // A   R   N   D   C   Q   E   G   H   I   L   K   M   F   P   S   T   W   Y   V   B   Z   X   *
    { 4, -1, -2, -2,  0, -1, -1,  0, -2, -1, -1, -1, -1, -2, -1,  1,  0, -3, -2,  0, -2, -1,  0, -4},  // A
    {-1,  5,  0, -2, -3,  1,  0, -2,  0, -3, -2,  2, -1, -3, -2, -1, -1, -3, -2, -3, -1,  0, -1, -4},  // R
    {-2,  0,  6,  1, -3,  0,  0,  0,  1, -3, -3,  0, -2, -3, -2,  1,  0, -4, -2, -3,  3,  0, -1, -4},  // N
    {-2, -2,  1,  6, -3,  0,  2, -1, -1, -3, -4, -1, -3, -3, -1,  0, -1, -4, -3, -3,  4,  1, -1, -4},  // D
    { 0, -3, -3, -3,  9, -3, -4, -3, -3, -1, -1, -3, -1, -2, -3, -1, -1, -2, -2, -1, -3, -3, -2, -4},  // C
    {-1,  1,  0,  0, -3,  5,  2, -2,  0, -3, -2,  1,  0, -3, -1,  0, -1, -2, -1, -2,  0,  3, -1, -4},  // Q
    {-1,  0,  0,  2, -4,  2,  5, -2,  0, -3, -3,  1, -2, -3, -1,  0, -1, -3, -2, -2,  1,  4, -1, -4},  // E
    { 0, -2,  0, -1, -3, -2, -2,  6, -2, -4, -4, -2, -3, -3, -2,  0, -2, -2, -3, -3, -1, -2, -1, -4},  // G
    {-2,  0,  1, -1, -3,  0,  0, -2,  8, -3, -3, -1, -2, -1, -2, -1, -2, -2,  2, -3,  0,  0, -1, -4},  // H
    {-1, -3, -3, -3, -1, -3, -3, -4, -3,  4,  2, -3,  1,  0, -3, -2, -1, -3, -1,  3, -3, -3, -1, -4},  // I
    {-1, -2, -3, -4, -1, -2, -3, -4, -3,  2,  4, -2,  2,  0, -3, -2, -1, -2, -1,  1, -4, -3, -1, -4},  // L
    {-1,  2,  0, -1, -3,  1,  1, -2, -1, -3, -2,  5, -1, -3, -1,  0, -1, -3, -2, -2,  0,  1, -1, -4},  // K
    {-1, -1, -2, -3, -1,  0, -2, -3, -2,  1,  2, -1,  5,  0, -2, -1, -1, -1, -1,  1, -3, -1, -1, -4},  // M
    {-2, -3, -3, -3, -2, -3, -3, -3, -1,  0,  0, -3,  0,  6, -4, -2, -2,  1,  3, -1, -3, -3, -1, -4},  // F
    {-1, -2, -2, -1, -3, -1, -1, -2, -2, -3, -3, -1, -2, -4,  7, -1, -1, -4, -3, -2, -2, -1, -2, -4},  // P
    { 1, -1,  1,  0, -1,  0,  0,  0, -1, -2, -2,  0, -1, -2, -1,  4,  1, -3, -2, -2,  0,  0,  0, -4},  // S
    { 0, -1,  0, -1, -1, -1, -1, -2, -2, -1, -1, -1, -1, -2, -1,  1,  5, -2, -2,  0, -1, -1,  0, -4},  // T
    {-3, -3, -4, -4, -2, -2, -3, -2, -2, -3, -2, -3, -1,  1, -4, -3, -2, 11,  2, -3, -4, -3, -2, -4},  // W
    {-2, -2, -2, -3, -2, -1, -2, -3,  2, -1, -1, -2, -1,  3, -3, -2, -2,  2,  7, -1, -3, -2, -1, -4},  // Y
    { 0, -3, -3, -3, -1, -2, -2, -3, -3,  3,  1, -2,  1, -1, -2, -2,  0, -3, -1,  4, -3, -2, -1, -4},  // V
    {-2, -1,  3,  4, -3,  0,  1, -1,  0, -3, -4,  0, -3, -3, -2,  0, -1, -4, -3, -3,  4,  1, -1, -4},  // B
    {-1,  0,  0,  1, -3,  3,  4, -2,  0, -3, -3,  1, -1, -3, -1,  0, -1, -3, -2, -2,  1,  4, -1, -4},  // Z
    { 0, -1, -1, -1, -2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -2,  0,  0, -2, -1, -1, -1, -1, -1, -4},  // X
    {-4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4,  1},  // *
};

// Finds the index whatever the letter's case: w is raised to W and gives 17. A letter the order
// lacks, such as J, falls back to 0, the index of A, so the result always lies inside the table.
int blosum_index(char letter)
{
    if (letter == '*')
        return 23;
    // toupper is defined only for EOF and the values an unsigned char can hold, so a negative char
    // must be converted before the call.
    const auto at = kBlosumOrder.find(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
    return at == std::string_view::npos || at == 23 ? 0 : static_cast<int>(at);
}

}  // namespace

// Matches upper case only, unlike the scoring, so a gives UNK. B, Z and X give UNK too, although
// the score table has rows for them.
std::string residue_name_transfer(char letter)
{
    switch (letter) {
    case 'A': return "ALA";
    case 'R': return "ARG";
    case 'N': return "ASN";
    case 'D': return "ASP";
    case 'C': return "CYS";
    case 'Q': return "GLN";
    case 'E': return "GLU";
    case 'G': return "GLY";
    case 'H': return "HIS";
    case 'I': return "ILE";
    case 'L': return "LEU";
    case 'K': return "LYS";
    case 'M': return "MET";
    case 'F': return "PHE";
    case 'P': return "PRO";
    case 'S': return "SER";
    case 'T': return "THR";
    case 'W': return "TRP";
    case 'Y': return "TYR";
    case 'V': return "VAL";
    default: return "UNK";
    }
}

// The indices are used as given, so the caller must keep both within 0 to 23.
int blosum_matrix_element(int i, int j)
{
    return kBlosum62[i][j];
}

// Every pair of characters has a score, as blosum_index never leaves the table: W with W gives 11,
// D with E gives 2, and J with W is read as A with W and gives -3.
int residuepairs_comparison_score(char a, char b)
{
    return kBlosum62[blosum_index(a)][blosum_index(b)];
}

// The name is compared exactly, so it must come in upper case and without padding blanks.
std::optional<char> amino_acid_letter(const std::string& name)
{
    // Built on the first call and kept for later ones.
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
    const auto parent = kParents.find(name);
    if (parent == kParents.end())
        return std::nullopt;
    return parent->second;
}

}  // namespace qova
