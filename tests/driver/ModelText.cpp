/*
 * Cuts PDB text into pieces that tests can compare, going by the format's fixed columns rather
 * than by blanks between fields. Lines selects the lines of one record; AtomLines parses the ATOM
 * ones into structs, which ResidueOrder condenses into a list of residues. AtomsMovedAlongX uses
 * the same selection but returns rewritten text.
 */
#include "ModelText.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace driver_test {

namespace {

// Columns count from 1 and both ends are included: 7 to 11 becomes substr(6, 5). A line ending
// before `first` gives an empty text, one ending inside the range a shortened one.
std::string Columns(std::string const& line, std::size_t first, std::size_t last) {
    if (line.size() < first) return {};
    return line.substr(first - 1, last - first + 1);
}

std::string WithoutBlanks(std::string text) {
    std::string kept;
    for (char c : text)
        if (c != ' ') kept += c;
    return kept;
}

}  // namespace

std::vector<AtomLine> AtomLines(std::string const& pdb_text) {
    std::vector<AtomLine> atoms;
    for (std::string const& line : Lines(pdb_text, "ATOM  ")) {
        AtomLine atom;
        // std::stoi skips the leading blanks of a right-aligned number but throws when the field
        // is blank.
        atom.serial = std::stoi(Columns(line, 7, 11));
        atom.name = Columns(line, 13, 16);
        atom.residue = Columns(line, 18, 20);
        atom.chain = line.size() >= 22 ? line[21] : ' ';
        atom.number = std::stoi(Columns(line, 23, 26));
        atom.element = WithoutBlanks(Columns(line, 77, 78));
        atoms.push_back(atom);
    }
    return atoms;
}

std::vector<std::string> Lines(std::string const& pdb_text, std::string const& record) {
    std::vector<std::string> lines;
    std::istringstream stream(pdb_text);
    for (std::string line; std::getline(stream, line);)
        if (line.rfind(record, 0) == 0) lines.push_back(line);
    return lines;
}

std::size_t Count(std::string const& text, std::string const& piece) {
    std::size_t count = 0;
    // The search resumes behind each match, so "aa" is counted twice in "aaaa"; `piece` must not
    // be empty.
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

std::vector<std::string> ResidueOrder(std::vector<AtomLine> const& atoms) {
    std::vector<std::string> order;
    for (AtomLine const& atom : atoms) {
        char text[16];
        std::snprintf(text, sizeof text, "%c%4d", atom.chain, atom.number);
        // Only the last entry is compared, so a residue whose atoms resume after another's is
        // listed again.
        if (order.empty() || order.back() != text) order.push_back(text);
    }
    return order;
}

std::string DevStructure(std::string const& name) { return TUPEX_SHARED_DIR "/data/bench/dev/" + name; }

std::string AtomsMovedAlongX(std::string const& pdb_text, double lowest) {
    std::vector<std::string> const atoms = Lines(pdb_text, "ATOM  ");
    double smallest = 1e9;
    for (std::string const& line : atoms) smallest = std::min(smallest, std::stod(line.substr(30, 8)));
    std::string out;
    for (std::string line : atoms) {
        char x[16];
        // With a smallest x of 12.5 and `lowest` -3, an x of 20 becomes 4.5. The width of 8 keeps
        // later columns in place.
        std::snprintf(x, sizeof x, "%8.3f", std::stod(line.substr(30, 8)) - smallest + lowest);
        out += line.replace(30, 8, x) + "\n";
    }
    return out;
}

}  // namespace driver_test
