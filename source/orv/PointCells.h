// Points filed in cubic cells of one edge, for near-neighbour questions: every point that
// lies within an edge of a place in each coordinate is filed in the place's cell or in one
// of the 26 around it, so a question about one place meets only the values of those 27
// cells (and others farther away, which the asker's own distance test leaves out).
// A point with a coordinate that is not finite lies in no cell and near nothing. Cell
// numbers stop at +-2^50: points farther out share the outermost cells, where two points
// within an edge of each other still lie in the same or neighbouring cells.
// The values of a cell form a list in one pool of entries. Where a cell's list ends is
// kept in an array over the box of cells that the points to be filed span, when they were
// told at the start and that box holds few cells for them, and in a hash map for every
// other cell: the array saves the hashing on the hot paths, and the storage changes only
// how fast a question is answered, never what it meets.
#pragma once

#include <algorithm>
#include <cmath>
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

// The edge of cubic cells (above 0), and a coordinate's quotient by it. Where the edge is a
// power of two whose reciprocal is a number, the quotient is taken as the product with that
// reciprocal: the same number (both are the exact quotient rounded once), without a division.
class CellEdge {
public:
    explicit CellEdge(double edge) : edge_(edge), reciprocal_(ExactReciprocal(edge)) {}

    double Quotient(double v) const { return reciprocal_ != 0 ? v * reciprocal_ : v / edge_; }

private:
    static double ExactReciprocal(double edge) {
        int exponent = 0;
        double const reciprocal = 1.0 / edge;
        bool const exact = std::frexp(edge, &exponent) == 0.5 && std::isfinite(reciprocal) && reciprocal != 0;
        return exact ? reciprocal : 0;
    }

    double edge_;
    double reciprocal_;  // 0 where it is not exact
};

// The cell of a point in cubic cells of an edge; none where a coordinate is not finite.
// In the header, as every filing and every question takes it.
inline std::optional<GridCell> CellOfPoint(CellEdge const& edge, double x, double y, double z) {
    // The outermost cell number: far inside 64 bits, so that a neighbour's number never overflows.
    static constexpr double kMostCells = 1125899906842624.0;  // 2^50
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return std::nullopt;
    auto const along = [&edge](double v) {
        // The floor of the held quotient: a whole number within 2^50 truncated, one less where
        // truncation rounded a negative quotient up (as std::floor, without a call for it).
        double const held = std::clamp(edge.Quotient(v), -kMostCells, kMostCells);
        std::int64_t const truncated = static_cast<std::int64_t>(held);
        return truncated - (held < static_cast<double>(truncated) ? 1 : 0);
    };
    return GridCell{along(x), along(y), along(z)};
}

// The points a PointCells is to hold, told before they are filed: how many there are and the
// lowest and highest coordinate along each axis. A point that is not finite is left out.
class PointExtent {
public:
    void Include(double x, double y, double z) {
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
        double const at[3] = {x, y, z};
        for (int axis = 0; axis < 3; ++axis) {
            low_[axis] = points_ == 0 ? at[axis] : std::min(low_[axis], at[axis]);
            high_[axis] = points_ == 0 ? at[axis] : std::max(high_[axis], at[axis]);
        }
        ++points_;
    }

    std::size_t Points() const { return points_; }
    double Low(int axis) const { return low_[axis]; }
    double High(int axis) const { return high_[axis]; }

private:
    std::size_t points_ = 0;
    double low_[3] = {0, 0, 0};
    double high_[3] = {0, 0, 0};
};

// The box of cells that the points of an extent span, in cubic cells of `edge`, when it holds
// at most 128 cells a point and 512 more; none for a larger box (a few points far away from
// the others) or an extent of no point. The array takes 8 bytes a cell, so at most about
// 1 kB a point; a model of chains laid 100 A apart spans about 80 cells of 4 A a C-alpha.
struct CellBox {
    GridCell low;
    std::int64_t along[3];  // cells along each axis

    static std::optional<CellBox> Of(double edge, PointExtent const& extent);

    // The cell's place in the box's array (x slowest, z fastest), or none outside the box.
    std::optional<std::size_t> IndexOf(GridCell const& cell) const {
        std::int64_t const offset[3] = {cell.x - low.x, cell.y - low.y, cell.z - low.z};
        for (int axis = 0; axis < 3; ++axis)
            if (offset[axis] < 0 || offset[axis] >= along[axis]) return std::nullopt;
        return static_cast<std::size_t>((offset[0] * along[1] + offset[1]) * along[2] + offset[2]);
    }

    std::size_t Cells() const { return static_cast<std::size_t>(along[0] * along[1] * along[2]); }
};

// Values filed by the cell of a point.
template <class Value>
class PointCells {
public:
    // Cells kept in a hash map, for points whose box is not known at the start.
    explicit PointCells(double edge) : edge_(edge) {}

    // Cells that keep those of the box `extent` spans in an array when that box is small
    // enough (see CellBox); points outside the extent may still be filed.
    PointCells(double edge, PointExtent const& extent) : edge_(edge), box_(CellBox::Of(edge, extent)) {
        if (box_) boxed_.resize(box_->Cells(), kNone);
        entries_.reserve(extent.Points());
    }

    std::optional<GridCell> CellOf(double x, double y, double z) const { return CellOfPoint(edge_, x, y, z); }

    // Files a value under a cell; a cell that could not take it is left as it was.
    void Add(GridCell const& cell, Value const& value) {
        if (box_)
            if (std::optional<std::size_t> const index = box_->IndexOf(cell)) {
                Append(boxed_[*index], value);
                return;
            }
        AddOutside(cell, value);
    }

    // Files a value under the cell of a point; false, and nothing filed, for a point in no cell.
    bool Add(double x, double y, double z, Value const& value) {
        std::optional<GridCell> const cell = CellOf(x, y, z);
        if (cell) Add(*cell, value);
        return cell.has_value();
    }

    // Removes the value's first filing under a cell, if it has one there.
    void Remove(GridCell const& cell, Value const& value) {
        std::optional<std::size_t> const index = box_ ? box_->IndexOf(cell) : std::nullopt;
        auto found = outside_.end();
        if (!index) {
            found = outside_.find(cell);
            if (found == outside_.end()) return;
        }
        std::size_t& last = index ? boxed_[*index] : found->second;
        if (last == kNone) return;
        for (std::size_t before = last, entry = entries_[last].next;; before = entry, entry = entries_[entry].next) {
            if (entries_[entry].value == value) {
                if (entry == before)  // the only one
                    last = kNone;
                else {
                    entries_[before].next = entries_[entry].next;
                    if (entry == last) last = before;
                }
                entries_[entry].next = free_;
                free_ = entry;
                break;
            }
            if (entry == last) break;
        }
        if (!index && last == kNone) outside_.erase(found);
    }

    void Clear() {
        boxed_.assign(boxed_.size(), kNone);
        outside_.clear();
        entries_.clear();
        free_ = kNone;
    }

    // Calls visit(value) for every value filed in the 27 cells around a point, cell by cell
    // in one fixed order and within a cell in the order the values were filed; a value
    // filed under several of those cells comes once for each. Nothing for a point in no cell.
    template <class Visit>
    void ForEachNear(double x, double y, double z, Visit&& visit) const {
        std::optional<GridCell> const centre = CellOf(x, y, z);
        if (!centre) return;
        if (box_ && outside_.empty()) {
            ForEachNearInBox(*centre, visit);
            return;
        }
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy)
                for (std::int64_t dz = -1; dz <= 1; ++dz) {
                    if (std::size_t const* const last = LastOf(GridCell{centre->x + dx, centre->y + dy, centre->z + dz}))
                        VisitList(*last, visit);
                }
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // A filed value and the next entry of its cell (or of the free entries). A cell's list is
    // a ring: its last entry is kept, and that entry's next is the first, so that a cell
    // takes one number and a value is still appended in one step.
    struct Entry {
        Value value;
        std::size_t next;
    };

    // Calls visit(value) for the values of a cell's list, given its last entry, first to last.
    template <class Visit>
    void VisitList(std::size_t last, Visit& visit) const {
        if (last == kNone) return;
        std::size_t entry = last;
        do {
            entry = entries_[entry].next;
            visit(entries_[entry].value);
        } while (entry != last);
    }

    // ForEachNear where every value lies in the box's cells: the 27 cells' part of the box is
    // walked in the array, whose order (x slowest, z fastest) is the fixed order of the cells.
    template <class Visit>
    void ForEachNearInBox(GridCell const& centre, Visit& visit) const {
        std::int64_t const offset[3] = {centre.x - box_->low.x, centre.y - box_->low.y, centre.z - box_->low.z};
        std::int64_t from[3], to[3];
        for (int axis = 0; axis < 3; ++axis) {
            from[axis] = std::max<std::int64_t>(offset[axis] - 1, 0);
            to[axis] = std::min<std::int64_t>(offset[axis] + 1, box_->along[axis] - 1);
        }
        for (std::int64_t x = from[0]; x <= to[0]; ++x)
            for (std::int64_t y = from[1]; y <= to[1]; ++y) {
                std::size_t const row = static_cast<std::size_t>((x * box_->along[1] + y) * box_->along[2]);
                for (std::int64_t z = from[2]; z <= to[2]; ++z) VisitList(boxed_[row + static_cast<std::size_t>(z)], visit);
            }
    }

    // Add for a cell outside the box, kept in the map only while it holds a value.
    void AddOutside(GridCell const& cell, Value const& value) {
        auto const [added, made] = outside_.try_emplace(cell, kNone);
        try {
            Append(added->second, value);
        } catch (...) {
            if (made) outside_.erase(added);
            throw;
        }
    }

    // Appends a value to a cell's list, in a freed entry or a new one; the list stays as it
    // was when no entry can be had.
    void Append(std::size_t& last, Value const& value) {
        std::size_t entry = free_;
        if (entry != kNone) {
            free_ = entries_[entry].next;
            entries_[entry] = Entry{value, kNone};
        } else {
            entries_.push_back(Entry{value, kNone});
            entry = entries_.size() - 1;
        }
        if (last == kNone) {
            entries_[entry].next = entry;
        } else {
            entries_[entry].next = entries_[last].next;
            entries_[last].next = entry;
        }
        last = entry;
    }

    // The last entry of a cell's list, kNone for an empty cell of the box; none for a cell
    // outside the box that holds no value.
    std::size_t const* LastOf(GridCell const& cell) const {
        if (box_)
            if (std::optional<std::size_t> const index = box_->IndexOf(cell)) return &boxed_[*index];
        if (outside_.empty()) return nullptr;
        auto const found = outside_.find(cell);
        return found == outside_.end() ? nullptr : &found->second;
    }

    CellEdge edge_;
    std::optional<CellBox> box_;
    std::vector<std::size_t> boxed_;                                   // per cell of the box, its last entry
    std::unordered_map<GridCell, std::size_t, GridCellHash> outside_;  // the same for occupied cells outside it
    std::vector<Entry> entries_;
    std::size_t free_ = kNone;  // the first entry a removal freed, the others linked by next
};

}  // namespace orv
