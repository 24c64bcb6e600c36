// The chain ends of a protein filed by where they would bond: each residue under the
// grid cells of the atoms by which another residue may join it (the N atoms of chain
// starts, the C atoms of chain ends). A peptide bond is at most 1.5 A long, so the
// residues that may bond to a new one lie in the cells around its own atoms, however
// many chains the protein holds.
#pragma once

#include <unordered_map>
#include <vector>

#include "PointCells.h"
#include "Residue.h"

namespace Chemistry {

class ChainEnds {
public:
    // The atom a residue is filed by; a residue that joins it bonds with the other one.
    enum class BondingAtom { N, C };

    explicit ChainEnds(BondingAtom atom);

    // Files a residue by the current positions of its bonding atoms (every conformation's),
    // which must not move while it is filed.
    void Insert(Residue* residue);
    void Erase(Residue* residue);
    void Clear();

    // Appends every filed residue that may bond to one of the residue's atoms of the
    // other kind: no other one can. Unordered, and a residue may come more than once.
    void Collect(Residue const& joining, std::vector<Residue*>& out) const;

private:
    BondingAtom atom_;
    orv::PointCells<Residue*> cells_;
    std::unordered_map<Residue*, std::vector<orv::GridCell>> filed_;  // each residue's cells
};

}  // namespace Chemistry
