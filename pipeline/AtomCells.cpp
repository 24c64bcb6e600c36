#include "AtomCells.h"

#include <algorithm>
#include <cmath>

namespace qova {

namespace {

constexpr double kEdge = 4.0;  // above 3.5, so rounding never puts neighbours two cells apart
constexpr double kMostAlong = 1 << 20;  // cells along an axis; points beyond share the outermost

bool finite(const Position& at)
{
    return std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z);
}

float along(const Position& at, int axis)
{
    return axis == 0 ? at.x : axis == 1 ? at.y : at.z;
}

}  // namespace

AtomCells::AtomCells(const std::vector<Position>& at) : next_(at.size(), kNone), cell_(at.size(), kNone)
{
    double high[3] = {0, 0, 0};
    bool any = false;
    for (const Position& p : at) {
        if (!finite(p))
            continue;
        for (int axis = 0; axis < 3; ++axis) {
            const double v = along(p, axis);
            low_[axis] = any ? std::min(low_[axis], v) : v;
            high[axis] = any ? std::max(high[axis], v) : v;
        }
        any = true;
    }
    double cells = 1;
    for (int axis = 0; axis < 3; ++axis) {
        count_[axis] = static_cast<std::int64_t>(std::min(std::floor((high[axis] - low_[axis]) / kEdge) + 1, kMostAlong));
        cells *= static_cast<double>(count_[axis]);
    }
    dense_ = cells <= 8.0 * static_cast<double>(at.size()) + 512.0;
    if (dense_)
        first_.assign(static_cast<std::size_t>(cells), kNone);
    for (std::size_t atom = 0; atom < at.size(); ++atom)
        place(atom, at[atom]);
}

std::int64_t AtomCells::index_along(int axis, float coordinate) const
{
    const double index = std::floor((coordinate - low_[axis]) / kEdge);
    return static_cast<std::int64_t>(std::clamp(index, 0.0, static_cast<double>(count_[axis] - 1)));
}

std::int64_t AtomCells::cell_of(const Position& at) const
{
    if (!finite(at))
        return kNone;
    return (index_along(0, at.x) * count_[1] + index_along(1, at.y)) * count_[2] + index_along(2, at.z);
}

std::int64_t AtomCells::first_in(std::int64_t cell) const
{
    if (dense_)
        return first_[static_cast<std::size_t>(cell)];
    const auto found = sparse_.find(cell);
    return found == sparse_.end() ? kNone : found->second;
}

std::int64_t& AtomCells::first_slot(std::int64_t cell)
{
    if (dense_)
        return first_[static_cast<std::size_t>(cell)];
    return sparse_.try_emplace(cell, kNone).first->second;
}

void AtomCells::place(std::size_t atom, const Position& at)
{
    const std::int64_t to = cell_of(at);
    const std::int64_t from = cell_[atom];
    if (from == to)
        return;
    if (from != kNone) {
        std::int64_t* link = &first_slot(from);
        while (*link != static_cast<std::int64_t>(atom))
            link = &next_[static_cast<std::size_t>(*link)];
        *link = next_[atom];
    }
    if (to != kNone) {
        std::int64_t& first = first_slot(to);
        next_[atom] = first;
        first = static_cast<std::int64_t>(atom);
    }
    cell_[atom] = to;
}

void AtomCells::near(const Position& at, std::vector<std::size_t>& found) const
{
    if (!finite(at))
        return;
    std::int64_t low[3], high[3];
    for (int axis = 0; axis < 3; ++axis) {
        const std::int64_t centre = index_along(axis, along(at, axis));
        low[axis] = std::max<std::int64_t>(centre - 1, 0);
        high[axis] = std::min<std::int64_t>(centre + 1, count_[axis] - 1);
    }
    for (std::int64_t x = low[0]; x <= high[0]; ++x)
        for (std::int64_t y = low[1]; y <= high[1]; ++y)
            for (std::int64_t z = low[2]; z <= high[2]; ++z)
                for (std::int64_t atom = first_in((x * count_[1] + y) * count_[2] + z); atom != kNone;
                     atom = next_[static_cast<std::size_t>(atom)])
                    found.push_back(static_cast<std::size_t>(atom));
}

}  // namespace qova
