// Test helper: the parts of a PDB text a test of the output model looks at.
#pragma once

#include <string>
#include <vector>

namespace driver_test {

struct AtomLine {
    int serial = 0;
    std::string name;     // columns 13-16
    std::string residue;  // columns 18-20
    char chain = ' ';
    int number = 0;
    std::string element;  // columns 77-78, blanks removed
};

std::vector<AtomLine> AtomLines(std::string const& pdb_text);
// The lines that begin with `record` (e.g. "SSBOND"), line ends removed.
std::vector<std::string> Lines(std::string const& pdb_text, std::string const& record);
// Non-overlapping occurrences of `piece` in `text`.
std::size_t Count(std::string const& text, std::string const& piece);

// The residues of the atom lines in order of appearance, each once, as "A  12".
std::vector<std::string> ResidueOrder(std::vector<AtomLine> const& atoms);

// The structures of the development set.
std::string DevStructure(std::string const& name);

// The ATOM lines of a PDB text, each ended by a line feed, moved along x so that the
// smallest x is `lowest` (written as "%8.3f").
std::string AtomsMovedAlongX(std::string const& pdb_text, double lowest);

}  // namespace driver_test
