#include "PointCells.h"

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// The outermost cell number: far inside 64 bits, so that a neighbour's number never overflows.
constexpr double kMostCells = 1125899906842624.0;  // 2^50

}  // namespace

std::size_t GridCellHash::operator()(GridCell const& cell) const {
    auto const mix = [](std::uint64_t h, std::int64_t v) {
        h ^= static_cast<std::uint64_t>(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h;
    };
    return static_cast<std::size_t>(mix(mix(mix(0, cell.x), cell.y), cell.z));
}

std::optional<GridCell> CellOfPoint(double edge, double x, double y, double z) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return std::nullopt;
    auto const along = [edge](double v) {
        return static_cast<std::int64_t>(std::clamp(std::floor(v / edge), -kMostCells, kMostCells));
    };
    return GridCell{along(x), along(y), along(z)};
}

}  // namespace orv
