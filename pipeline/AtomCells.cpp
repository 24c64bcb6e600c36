#include "AtomCells.h"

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

AtomCells::AtomCells(const std::vector<Position>& at) : cells_(kEdge, extent_of(at)), cell_(at.size())
{
    for (std::size_t atom = 0; atom < at.size(); ++atom)
        place(atom, at[atom]);
}

void AtomCells::place(std::size_t atom, const Position& at)
{
    const std::optional<orv::GridCell> to = cells_.CellOf(at.x, at.y, at.z);
    std::optional<orv::GridCell>& from = cell_[atom];
    if (from == to)
        return;
    if (to)
        cells_.Add(*to, atom);
    if (from)
        cells_.Remove(*from, atom);
    from = to;
}

void AtomCells::near(const Position& at, std::vector<std::size_t>& found) const
{
    cells_.ForEachNear(at.x, at.y, at.z, [&found](std::size_t atom) { found.push_back(atom); });
}

}  // namespace qova
