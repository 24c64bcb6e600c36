#include "ChainEnds.h"

#include <algorithm>

namespace Chemistry {

namespace {

// Cells are 2 A on a side, wider than the longest bond the peptide-bond test accepts
// (1.5 A, give or take the rounding of its squared distance to a float), so the partner
// of an atom lies in the atom's cell or one of the 26 around it.
constexpr double kCellEdge = 2.0;

// The atoms of a residue's bonding backbones that a bond to `atom` would use.
template <typename Visit>
void ForEachAtom(Residue const& residue, ChainEnds::BondingAtom atom, Visit&& visit) {
    AnyBondingBackbone(residue, [&](BackboneCore const& backbone) {
        Atom const* const found = atom == ChainEnds::BondingAtom::N ? backbone.N : backbone.C;
        if (found != nullptr) visit(found->position);
        return false;
    });
}

}  // namespace

ChainEnds::ChainEnds(BondingAtom atom) : atom_(atom), cells_(kCellEdge) {}

void ChainEnds::Insert(Residue* residue) {
    if (filed_.count(residue) != 0) return;
    // Where the residue goes is worked out first; it is then filed whole or, should memory
    // run out, not at all. An atom that is no number lies in no cell and bonds to nothing.
    std::vector<orv::GridCell> cells;
    ForEachAtom(*residue, atom_, [&](orv::Math::Vector3D const& position) {
        std::optional<orv::GridCell> const cell = cells_.CellOf(position[0], position[1], position[2]);
        if (cell && std::find(cells.begin(), cells.end(), *cell) == cells.end()) cells.push_back(*cell);
    });
    auto const entry = filed_.try_emplace(residue).first;
    std::size_t placed = 0;
    try {
        for (; placed < cells.size(); ++placed) cells_.Add(cells[placed], residue);
    } catch (...) {
        while (placed > 0) cells_.Remove(cells[--placed], residue);
        filed_.erase(entry);
        throw;
    }
    entry->second = std::move(cells);
}

void ChainEnds::Erase(Residue* residue) {
    auto const entry = filed_.find(residue);
    if (entry == filed_.end()) return;
    for (orv::GridCell const& cell : entry->second) cells_.Remove(cell, residue);
    filed_.erase(entry);
}

void ChainEnds::Clear() {
    cells_.Clear();
    filed_.clear();
}

void ChainEnds::Collect(Residue const& joining, std::vector<Residue*>& out) const {
    BondingAtom const partner = atom_ == BondingAtom::N ? BondingAtom::C : BondingAtom::N;
    ForEachAtom(joining, partner, [&](orv::Math::Vector3D const& position) {
        cells_.ForEachNear(position[0], position[1], position[2], [&](Residue* filed) { out.push_back(filed); });
    });
}

}  // namespace Chemistry
