// HETATM records met while a structure is read as a protein (without hetero groups).
// Selenomethionine (MSE, its selenium SE where methionine has SD) is methionine in every
// respect the model sees, and is read as such. Any other HETATM residue with N, CA and C
// that is bonded into a chain is a modified amino acid the program does not model: it is
// named in a warning and keeps its place among the input's residues, so that nothing
// laid on the residues in order (the letters of a sequence file) slips onto the wrong
// ones.
#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "pdbIO.h"

namespace Chemistry {

// An MSE record rewritten as the MET record it stands for (residue name MET, SE named
// SD with the element S, an ATOM record); false, and the record unchanged, for any other.
bool ReadAsMethionine(pdbData::ATOM& record);

// Gathers the backbone atoms of HETATM residues while a file is read, then finds those
// bonded into a chain of the amino acids read.
class ChainedHeteroResidues {
public:
    // A HETATM record the reader did not take. `residues_before` is the number of
    // residues the reader had listed when the record came.
    void Note(pdbData::ATOM const& record, std::size_t line, std::size_t residues_before);

    // Every noted residue with N, CA and C whose N or C lies at a peptide bond's length
    // from the C or N of an amino acid of `pdb` (or of another such residue) and that
    // holds no position of `pdb`'s own: each is named in a warning with the file's line
    // and inserted into `pdb.InputResIdSeq` at its place in the file.
    void Resolve(pdbData& pdb, char const* path) const;

private:
    struct Point {
        double x, y, z;
    };
    struct Residue {
        pdbData::ResidueID position;
        char name[4] = {};
        std::size_t line = 0;
        std::size_t residues_before = 0;
        bool has_N = false, has_CA = false, has_C = false;
        Point N{}, C{};
    };
    std::map<std::uint32_t, Residue> residues_;
};

}  // namespace Chemistry
