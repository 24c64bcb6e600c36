// HETATM records met while a structure is read as a protein (without hetero groups).
// Selenomethionine (MSE, its selenium SE where methionine has SD) is methionine in every
// respect the model sees, and is read as such. Any other HETATM residue with N, CA and C
// is a residue of a chain when it is bonded into one, or when it stands between two
// amino acids' ATOM records of its chain with no TER line, nor ATOM records of another
// residue (solvent), between them (whatever its neighbours): one of
// the 20 amino acids written as HETATM records is then read as the amino acid it is, and
// any other is a modified amino acid the program does not model, as is a phosphorylated
// amino acid written as ATOM records wherever it stands (SEP, THP, TYP: its phosphate is
// not modelled). A modified amino acid is named in a warning and keeps its place among
// the input's residues without records, so that nothing laid on the residues in order
// (the letters of a sequence file) slips onto the wrong ones. Other HETATM residues
// (ligands) are not read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pdbIO.h"

namespace Chemistry {

// An MSE record rewritten as the MET record it stands for (residue name MET, SE named
// SD with the element S, an ATOM record); false, and the record unchanged, for any other.
bool ReadAsMethionine(pdbData::ATOM& record);

// Whether a record is of a phosphorylated amino acid, which is read as a modified amino
// acid whether written as ATOM or as HETATM records.
bool PhosphorylatedAminoAcid(pdbData::ATOM const& record);

// A record's chain as its line gives it: the chain column and the segment id.
std::string ChainKey(pdbData::ATOM const& record);

// Gathers the HETATM residues (and the phosphorylated ones written as ATOM records)
// while a file is read, then finds those of a chain.
class ChainedHeteroResidues {
public:
    // ATOM records of an amino acid read; `chain` is their ChainKey.
    void AtomRecord(std::string const& chain);
    // A TER line, or ATOM records of a residue that is no amino acid (solvent written as
    // ATOM records after a ligand makes no residue of a chain of it).
    void ChainEnded();
    // A record the reader did not take: a HETATM record with a backbone name (N, CA, C)
    // or of one of the 20 amino acids, or a record of a phosphorylated amino acid written
    // as an ATOM record; its position is the one it is
    // filed under and `chain` is as for AtomRecord. `residues_before` is the number of
    // residues the reader had listed when the record came.
    void Note(pdbData::ATOM const& record, std::string const& chain, std::size_t residues_before);

    // Every noted residue of a chain that holds no position of `pdb`'s own: a modified
    // amino acid is named in a warning with the file's line, an amino acid's records are
    // returned (as ATOM records, in file order) for the reader to file, and either is
    // inserted into `pdb.InputResIdSeq` at its place in the file.
    std::vector<pdbData::ATOM> Resolve(pdbData& pdb, char const* path) const;
    // The residues noted under chain `from` are filed under chain `to` instead (a
    // segment's chain that the reader moved).
    void MoveChain(char from, char to);

private:
    struct Point {
        double x, y, z;
    };
    struct Residue {
        pdbData::ResidueID position;
        char name[4] = {};
        std::size_t line = 0;
        std::size_t residues_before = 0;
        bool written_as_atoms = false;  // a phosphorylated amino acid's ATOM records
        bool amino_acid = false;        // one of the 20, written as HETATM records
        bool after_chain = false;       // an ATOM record of its chain stands before it, no TER between
        bool inside = false;            // and one after it
        bool has_N = false, has_CA = false, has_C = false;
        Point N{}, C{};
        std::vector<pdbData::ATOM> records;  // an amino acid's, to be read
    };
    std::map<std::uint32_t, Residue> residues_;
    std::string last_chain_;  // of the last amino acid's ATOM records, empty after a TER line
    std::vector<std::uint32_t> waiting_;  // noted after an ATOM record of their chain, none since
};

}  // namespace Chemistry
