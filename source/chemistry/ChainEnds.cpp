#include "ChainEnds.h"

#include <algorithm>
#include <cmath>

namespace Chemistry {

namespace {

// Cells are 2 A on a side, wider than the longest bond the peptide-bond test accepts
// (1.5 A, give or take the rounding of its squared distance to a float), so the partner
// of an atom lies in the atom's cell or one of the 26 around it.
constexpr double kCellsPerAngstrom = 0.5;
// Coordinates beyond this are not gridded: their cell numbers stay far inside 64 bits.
constexpr double kGridReach = 1125899906842624.0;  // 2^50

// The atoms of a residue's bonding backbones that a bond to `atom` would use.
template <typename Visit>
void ForEachAtom(Residue const& residue, ChainEnds::BondingAtom atom, Visit&& visit) {
    AnyBondingBackbone(residue, [&](BackboneCore const& backbone) {
        Atom const* const found = atom == ChainEnds::BondingAtom::N ? backbone.N : backbone.C;
        if (found != nullptr) visit(found->position);
        return false;
    });
}

bool Finite(orv::Math::Vector3D const& point) {
    return std::isfinite(point[0]) && std::isfinite(point[1]) && std::isfinite(point[2]);
}

}  // namespace

std::size_t ChainEnds::CellHash::operator()(Cell const& cell) const {
    auto const mix = [](std::uint64_t h, std::int64_t v) {
        h ^= static_cast<std::uint64_t>(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h;
    };
    return static_cast<std::size_t>(mix(mix(mix(0, cell.x), cell.y), cell.z));
}

bool ChainEnds::CellOf(orv::Math::Vector3D const& point, Cell& cell) {
    std::int64_t index[3];
    for (int k = 0; k < 3; ++k) {
        double const v = point[k];
        if (!std::isfinite(v) || std::fabs(v) >= kGridReach) return false;
        index[k] = static_cast<std::int64_t>(std::floor(v * kCellsPerAngstrom));
    }
    cell = Cell{index[0], index[1], index[2]};
    return true;
}

void ChainEnds::Insert(Residue* residue) {
    if (filed_.count(residue) != 0) return;
    // Where the residue goes is worked out first; it is then filed whole or, should memory
    // run out, not at all.
    Filing filing;
    ForEachAtom(*residue, atom_, [&](orv::Math::Vector3D const& position) {
        Cell cell{};
        if (CellOf(position, cell)) {
            if (std::find(filing.cells.begin(), filing.cells.end(), cell) == filing.cells.end())
                filing.cells.push_back(cell);
        } else if (Finite(position)) {
            // An atom that is no number bonds to nothing; one far out is met by every search.
            filing.outside = true;
        }
    });
    auto const entry = filed_.try_emplace(residue).first;
    std::size_t placed = 0;
    try {
        for (Cell const& cell : filing.cells) {
            cells_[cell].push_back(residue);
            ++placed;
        }
        if (filing.outside) outside_.push_back(residue);
    } catch (...) {
        for (std::size_t k = 0; k < filing.cells.size() && k <= placed; ++k) {
            auto const found = cells_.find(filing.cells[k]);
            if (found == cells_.end()) continue;
            if (k < placed) found->second.pop_back();
            if (found->second.empty()) cells_.erase(found);
        }
        filed_.erase(entry);
        throw;
    }
    entry->second = std::move(filing);
}

void ChainEnds::Erase(Residue* residue) {
    auto const entry = filed_.find(residue);
    if (entry == filed_.end()) return;
    for (Cell const& cell : entry->second.cells) {
        auto const found = cells_.find(cell);
        std::vector<Residue*>& held = found->second;
        held.erase(std::find(held.begin(), held.end(), residue));
        if (held.empty()) cells_.erase(found);
    }
    if (entry->second.outside) outside_.erase(std::find(outside_.begin(), outside_.end(), residue));
    filed_.erase(entry);
}

void ChainEnds::Clear() {
    cells_.clear();
    filed_.clear();
    outside_.clear();
}

void ChainEnds::Collect(Residue const& joining, std::vector<Residue*>& out) const {
    BondingAtom const partner = atom_ == BondingAtom::N ? BondingAtom::C : BondingAtom::N;
    bool everyone = false;
    ForEachAtom(joining, partner, [&](orv::Math::Vector3D const& position) {
        Cell centre{};
        if (!CellOf(position, centre)) {
            if (Finite(position)) everyone = true;
            return;
        }
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy)
                for (std::int64_t dz = -1; dz <= 1; ++dz) {
                    auto const found = cells_.find(Cell{centre.x + dx, centre.y + dy, centre.z + dz});
                    if (found != cells_.end()) out.insert(out.end(), found->second.begin(), found->second.end());
                }
    });
    if (everyone) {
        for (auto const& entry : filed_) out.push_back(entry.first);
        return;
    }
    out.insert(out.end(), outside_.begin(), outside_.end());
}

}  // namespace Chemistry
