/*
 * Files the atoms in a grid sized from their bounding box and keeps it in step with moves,
 * deriving an atom's old cell from its stored position instead of searching for it.
 */
#include "AtomCells.h"

#include <optional>

namespace qova {

namespace {

constexpr double kEdge = 4.0;  // above 3.5, so rounding never puts neighbours two cells apart

orv::PointExtent extent_of(const std::vector<Position>& at)
{
    orv::PointExtent extent;
    for (const Position& p : at)
        extent.Include(p.x, p.y, p.z);
    return extent;
}

}  // namespace

AtomCells::AtomCells(const std::vector<Position>& at) : cells_(kEdge, extent_of(at)), filed_at_(at)
{
    for (std::size_t atom = 0; atom < at.size(); ++atom)
        cells_.Add(at[atom].x, at[atom].y, at[atom].z, atom);
}

void AtomCells::place(std::size_t atom, const Position& at)
{
    Position& filed = filed_at_[atom];
    const std::optional<orv::GridCell> from = cells_.CellOf(filed.x, filed.y, filed.z);
    const std::optional<orv::GridCell> to = cells_.CellOf(at.x, at.y, at.z);
    // Two places in the same cell, or both without one, compare equal and leave the grid
    // untouched.
    if (from != to) {
        if (to)
            cells_.Add(*to, atom);
        if (from)
            cells_.Remove(*from, atom);
    }
    // Comes last because filed refers to the old place, from which the cell to leave was found.
    filed = at;
}

void AtomCells::near(const Position& at, std::vector<std::size_t>& found) const
{
    cells_.ForEachNear(at.x, at.y, at.z, [&found](std::size_t atom) { found.push_back(atom); });
}

}  // namespace qova
