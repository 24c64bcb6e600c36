#include "OverlappingBoxes.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

namespace orv::kDOPs {

namespace {

// The grid covers the first three axes; any three of the four span space.
constexpr unsigned kGridAxes = 3;
// A box wider than this many cells along an axis is tested against every other box, so
// that no box is filed under more than (kWidestInCells + 1)^3 cells.
constexpr double kWidestInCells = 4.0;
// Cell numbers stay below this.
constexpr double kFarthestCell = 1e12;

using Cell = std::array<std::int64_t, kGridAxes>;

// The lower and upper end of a box's slab on an axis: a box that overlaps another lies
// between these on every axis, whichever way round its bounds are.
double Low(Box const& box, unsigned axis) { return std::min(box.min[axis], box.max[axis]); }
double High(Box const& box, unsigned axis) { return std::max(box.min[axis], box.max[axis]); }

// Bounds that are finite numbers short of the largest double: a box the grid can file.
bool Bounded(Box const& box) {
    for (unsigned a = 0; a < Box::Geometry::axes; ++a)
        for (double const bound : {box.min[a], box.max[a]})
            if (!(std::fabs(bound) < DBL_MAX)) return false;
    return true;
}

// The empty box (every minimum the largest double, every maximum its negative), as a
// side chain without atoms has: it overlaps no box whose bounds are Bounded.
bool Empty(Box const& box) {
    for (unsigned a = 0; a < Box::Geometry::axes; ++a)
        if (box.min[a] != DBL_MAX || box.max[a] != -DBL_MAX) return false;
    return true;
}

struct Grid {
    std::array<double, kGridAxes> origin{};
    double cell = 1.0;

    std::int64_t Index(unsigned axis, double value) const {
        return static_cast<std::int64_t>(std::floor((value - origin[axis]) / cell));
    }
    // Narrow enough, and near enough for its cell numbers to be whole numbers that fit.
    bool Fits(Box const& box) const {
        for (unsigned a = 0; a < kGridAxes; ++a)
            if (High(box, a) - Low(box, a) > kWidestInCells * cell || (High(box, a) - origin[a]) / cell > kFarthestCell)
                return false;
        return true;
    }
};

// The cell of the lowest corner two boxes share on the grid's axes: a pair of boxes that
// overlap is taken only in that one of the cells both are filed under.
Cell SharedCorner(Grid const& grid, Box const& a, Box const& b) {
    Cell corner{};
    for (unsigned axis = 0; axis < kGridAxes; ++axis)
        corner[axis] = grid.Index(axis, std::max(Low(a, axis), Low(b, axis)));
    return corner;
}

}  // namespace

std::vector<std::pair<std::uint32_t, std::uint32_t>> OverlappingPairs(std::vector<Box const*> const& boxes) {
    auto const n = static_cast<std::uint32_t>(boxes.size());
    // Cells as wide as the bounded boxes are on average: a box covers a few cells along
    // an axis.
    Grid grid;
    grid.origin.fill(HUGE_VAL);
    double widths = 0.0;
    std::size_t bounded = 0;
    for (Box const* box : boxes) {
        if (!Bounded(*box)) continue;
        ++bounded;
        for (unsigned a = 0; a < kGridAxes; ++a) {
            widths += High(*box, a) - Low(*box, a);
            grid.origin[a] = std::min(grid.origin[a], Low(*box, a));
        }
    }
    double const mean = bounded > 0 ? widths / (static_cast<double>(bounded) * kGridAxes) : 0.0;
    if (mean > 0.0 && std::isfinite(mean)) grid.cell = mean;

    // Empty boxes are filed nowhere: only a box tested against every other box can
    // overlap one.
    std::vector<char> everywhere(n, 0);  // tested against every other box
    std::vector<std::pair<Cell, std::uint32_t>> filed;
    for (std::uint32_t i = 0; i < n; ++i) {
        Box const& box = *boxes[i];
        if (Empty(box)) continue;
        if (!Bounded(box) || !grid.Fits(box)) {
            everywhere[i] = 1;
            continue;
        }
        Cell low{};
        Cell high{};
        for (unsigned a = 0; a < kGridAxes; ++a) {
            low[a] = grid.Index(a, Low(box, a));
            high[a] = grid.Index(a, High(box, a));
        }
        for (std::int64_t u = low[0]; u <= high[0]; ++u)
            for (std::int64_t v = low[1]; v <= high[1]; ++v)
                for (std::int64_t w = low[2]; w <= high[2]; ++w) filed.push_back({Cell{u, v, w}, i});
    }
    std::sort(filed.begin(), filed.end());

    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    for (std::size_t first = 0; first < filed.size();) {
        std::size_t last = first;
        while (last < filed.size() && filed[last].first == filed[first].first) ++last;
        for (std::size_t p = first; p < last; ++p)
            for (std::size_t q = first; q < p; ++q) {
                std::uint32_t const i = filed[p].second;  // the larger index: indices are sorted within a cell
                std::uint32_t const j = filed[q].second;
                if (Overlap(*boxes[i], *boxes[j]) && SharedCorner(grid, *boxes[i], *boxes[j]) == filed[p].first)
                    pairs.emplace_back(i, j);
            }
        first = last;
    }
    // A box tested against every other box: a pair of two such boxes is taken with the
    // smaller index.
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!everywhere[i]) continue;
        for (std::uint32_t j = 0; j < n; ++j)
            if (j != i && !(everywhere[j] && j < i) && Overlap(*boxes[i], *boxes[j]))
                pairs.emplace_back(std::max(i, j), std::min(i, j));
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

}  // namespace orv::kDOPs
