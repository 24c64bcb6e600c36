// The chain ends of a protein filed by where they would bond: each residue under the
// grid cells of the atoms by which another residue may join it (the N atoms of chain
// starts, the C atoms of chain ends). A peptide bond is at most 1.5 A long, so the
// residues that may bond to a new one lie in the cells around its own atoms, however
// many chains the protein holds.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Residue.h"

namespace Chemistry {

class ChainEnds {
public:
    // The atom a residue is filed by; a residue that joins it bonds with the other one.
    enum class BondingAtom { N, C };

    explicit ChainEnds(BondingAtom atom) : atom_(atom) {}

    // Files a residue by the current positions of its bonding atoms (every conformation's),
    // which must not move while it is filed.
    void Insert(Residue* residue);
    void Erase(Residue* residue);
    void Clear();

    // Appends every filed residue that may bond to one of the residue's atoms of the
    // other kind: no other one can. Unordered, and a residue may come more than once.
    void Collect(Residue const& joining, std::vector<Residue*>& out) const;

private:
    struct Cell {
        std::int64_t x, y, z;
        bool operator==(Cell const&) const = default;
    };
    struct CellHash {
        std::size_t operator()(Cell const& cell) const;
    };
    // Where a residue is filed: its cells, and whether an atom lies beyond the grid.
    struct Filing {
        std::vector<Cell> cells;
        bool outside = false;
    };

    // The cell of a finite point within the grid's reach; false for any other point.
    static bool CellOf(orv::Math::Vector3D const& point, Cell& cell);

    BondingAtom atom_;
    std::unordered_map<Cell, std::vector<Residue*>, CellHash> cells_;
    std::unordered_map<Residue*, Filing> filed_;
    std::vector<Residue*> outside_;  // residues with an atom too far out for the grid
};

}  // namespace Chemistry
