// Points filed in cubic cells of one edge, for near-neighbour questions: every point that
// lies within an edge of a place in each coordinate is filed in the place's cell or in one
// of the 26 around it, so a question about one place meets only the values of those 27
// cells (and others farther away, which the asker's own distance test leaves out).
// A point with a coordinate that is not finite lies in no cell and near nothing. Cell
// numbers stop at +-2^50: points farther out share the outermost cells, where two points
// within an edge of each other still lie in the same or neighbouring cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace orv {

struct GridCell {
    std::int64_t x, y, z;
    bool operator==(GridCell const&) const = default;
};

struct GridCellHash {
    std::size_t operator()(GridCell const& cell) const;
};

// The cell of a point in cubic cells of `edge` (above 0); none where a coordinate is not finite.
std::optional<GridCell> CellOfPoint(double edge, double x, double y, double z);

// Values filed by the cell of a point.
template <class Value>
class PointCells {
public:
    explicit PointCells(double edge) : edge_(edge) {}

    std::optional<GridCell> CellOf(double x, double y, double z) const { return CellOfPoint(edge_, x, y, z); }

    // Files a value under a cell; a cell that could not take it is left as it was.
    void Add(GridCell const& cell, Value const& value) {
        auto const [found, added] = cells_.try_emplace(cell);
        try {
            found->second.push_back(value);
        } catch (...) {
            if (added) cells_.erase(found);
            throw;
        }
    }

    // Files a value under the cell of a point; false, and nothing filed, for a point in no cell.
    bool Add(double x, double y, double z, Value const& value) {
        std::optional<GridCell> const cell = CellOf(x, y, z);
        if (cell) Add(*cell, value);
        return cell.has_value();
    }

    // Removes the value's first filing under a cell, if it has one there.
    void Remove(GridCell const& cell, Value const& value) {
        auto const found = cells_.find(cell);
        if (found == cells_.end()) return;
        std::vector<Value>& held = found->second;
        for (auto entry = held.begin(); entry != held.end(); ++entry)
            if (*entry == value) {
                held.erase(entry);
                break;
            }
        if (held.empty()) cells_.erase(found);
    }

    void Clear() { cells_.clear(); }

    // Calls visit(value) for every value filed in the 27 cells around a point, cell by cell
    // in one fixed order and within a cell in the order the values were filed; a value
    // filed under several of those cells comes once for each. Nothing for a point in no cell.
    template <class Visit>
    void ForEachNear(double x, double y, double z, Visit&& visit) const {
        std::optional<GridCell> const centre = CellOf(x, y, z);
        if (!centre) return;
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy)
                for (std::int64_t dz = -1; dz <= 1; ++dz) {
                    auto const found = cells_.find(GridCell{centre->x + dx, centre->y + dy, centre->z + dz});
                    if (found == cells_.end()) continue;
                    for (Value const& value : found->second) visit(value);
                }
    }

private:
    double edge_;
    std::unordered_map<GridCell, std::vector<Value>, GridCellHash> cells_;
};

}  // namespace orv
