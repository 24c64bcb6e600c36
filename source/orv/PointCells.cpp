/*
 * Hashes a cell's three numbers and decides whether the cells that the points span are few enough
 * for an array.
 */
#include "PointCells.h"

namespace orv {

std::size_t GridCellHash::operator()(GridCell const& cell) const {
    auto const mix = [](std::uint64_t h, std::int64_t v) {
        h ^= static_cast<std::uint64_t>(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h;
    };
    return static_cast<std::size_t>(mix(mix(mix(0, cell.x), cell.y), cell.z));
}

std::optional<CellBox> CellBox::Of(double edge, PointExtent const& extent) {
    if (extent.Points() == 0) return std::nullopt;
    CellEdge const cells_of(edge);
    // An extent admits finite points only, so both corners have a cell.
    GridCell const low = *CellOfPoint(cells_of, extent.Low(0), extent.Low(1), extent.Low(2));
    GridCell const high = *CellOfPoint(cells_of, extent.High(0), extent.High(1), extent.High(2));
    CellBox box{low, {high.x - low.x + 1, high.y - low.y + 1, high.z - low.z + 1}};
    // Multiplied as doubles, since the product of three wide spans could overflow 64 bits.
    double const cells = static_cast<double>(box.along[0]) * static_cast<double>(box.along[1]) *
                         static_cast<double>(box.along[2]);
    // Ten points allow 1792 cells.
    if (cells > 128.0 * static_cast<double>(extent.Points()) + 512.0) return std::nullopt;
    return box;
}

}  // namespace orv
