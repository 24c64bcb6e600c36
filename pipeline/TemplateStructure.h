// The one reader of a template structure file. The check of a run's inputs and every
// step of the template stage read templates through it, so that the residues, atoms
// and numbers the check compared with the alignment are the ones the model is built
// from. It reads PDB atom records as Tupex4 reads them: the first model only, the first
// alternate location of each atom, residues told apart by number and insertion code,
// coordinates read whole as finite numbers. Template files are PDB files: an mmCIF file
// is refused as such.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qova {

// The residue numbers columns 22-26 of an atom record hold.
inline constexpr long long kLowestResidueNumber = -9999, kHighestResidueNumber = 99999;

struct TemplateAtom {
    std::string record;     // the line as the file holds it
    std::size_t line = 0;   // its 1-based line number in the file
    std::string name;       // columns 13-16 without blanks ("CA" for the C-alpha)
    double x = 0, y = 0, z = 0;
};

struct TemplateResidue {
    long long number = 0;   // columns 22-26 (chain and residue number), so the chain column is blank
    char insertion = ' ';   // column 27
    std::string name;       // columns 18-20 without blanks
    std::vector<TemplateAtom> atoms;  // in file order, one per atom name

    // The residue's C-alpha atom, named " CA " in columns 13-16 as the later stages find
    // it ("CA  " from column 13 is calcium); null when it has none.
    const TemplateAtom* alpha_carbon() const;
};

// A HETATM residue inside the chain that is no amino acid of qova's list (ABA, NLE,
// DAL, UNK, ...): the reader leaves it out, so the residue is missing from the chain.
struct LeftOutResidue {
    long long number = 0;
    char insertion = ' ';
    std::string name;      // columns 18-20 without blanks
    std::size_t line = 0;  // the 1-based line of its first record
};

struct TemplateStructure {
    std::vector<TemplateResidue> residues;  // in file order; empty when `fault` is set
    // The first record that cannot be read, as "line N: ..."; empty when every record read.
    std::string fault;
    // Where reading stopped before the chain's "TER", "END" or "ENDMDL" because a residue
    // came again or numbered below the one before it (a second chain, or a second model,
    // without a TER record between), as "line N: ..."; empty otherwise.
    std::string cut_short;
    // The line of the "TER" record that ended the reading while atom records of the chain
    // follow it before the model ends (a second chain, or a TER written at a chain break);
    // 0 otherwise.
    std::size_t ter_line = 0;
    // The line of the "END", "ENDMDL" or second "MODEL" record at which the first model
    // ended (the reading stopped there or at a TER before it) while atom records of a chain
    // follow it (files joined one after the other, or a second model), and the record's
    // name; 0 and empty otherwise.
    std::size_t model_end_line = 0;
    std::string model_end_record;
    // HETATM residues read past before the chain ended, waters left aside, in file order.
    std::vector<LeftOutResidue> left_out;
    std::size_t atom_records = 0;  // ATOM records anywhere in the file
    // The segment id (columns 73-76, without blanks, as orv::SegmentIdColumns reads them)
    // of the chain's first atom record, which names the chain where the chain column is
    // blank; empty when there is none (a docking charge there is none).
    std::string segment;

    // Whether the reading left a second chain of the file aside (after a TER, or where
    // the numbering starts again), and where, as "its line N, a TER record" or "its line N: ...".
    bool holds_another_chain() const { return ter_line != 0 || !cut_short.empty(); }
    std::string first_chain_end() const;
};

// Reads the chain of a template file: its atom records (ATOM, and HETATM of a modified
// amino acid such as MSE; waters, ligands, blank lines and other records are left out) up
// to "END", "ENDMDL", or a "TER" or second "MODEL" after the first atom. Of records of the
// same residue and atom name only the first is read (the first alternate location), and
// records of the same residue with another residue name are left out (an alternate
// location holding another residue). A record is unusable, and the file with it, when
// its residue number is no whole number or a coordinate no finite number that a PDB
// coordinate field holds (-999.999 to 9999.999, written with a decimal point), and the
// whole file when it is an mmCIF file (a line begins with "data_" or "_atom_site.").
TemplateStructure read_template_structure(const std::vector<std::string>& lines);

// A template residue at its place along the template's aligned row.
struct PlacedResidue {
    long long position = 0;  // 1 for the start residue
    const TemplateResidue* residue = nullptr;
};

// The residues from the start residue on: the first at its number's distance from the
// start residue (residue start + 4 at position 5), each next one at its number's
// distance from the one before it, and a residue of the same number with an insertion
// code (13A after 13) at the next position. Positions above 99999 are left out.
std::vector<PlacedResidue> residues_from(const TemplateStructure& structure, long long start);

}  // namespace qova
