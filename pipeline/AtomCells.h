// A spatial look-up of model atoms for the clash and break tests: atoms are kept in
// cubic cells at least 4 A wide over the box of the model, so every atom closer than
// 3.5 A to a point lies in the point's cell or one of the 26 around it, and a test of
// one atom meets only its neighbours instead of the whole model. Atoms and points
// outside the box count in its outermost cells; an atom with a coordinate that is not
// finite is kept in no cell, as its distance to any atom is never below 3.5.
#pragma once

#include "ModelAtoms.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qova {

class AtomCells {
public:
    // The atoms numbered 0 to at.size() - 1, each placed at its position.
    explicit AtomCells(const std::vector<Position>& at);

    // Moves an atom to a position.
    void place(std::size_t atom, const Position& at);

    // Appends to `found` every atom that may lie closer than 3.5 A to `at` (each once,
    // with others farther away); nothing for a point that is not finite.
    void near(const Position& at, std::vector<std::size_t>& found) const;

private:
    static constexpr std::int64_t kNone = -1;

    std::int64_t cell_of(const Position& at) const;
    std::int64_t index_along(int axis, float coordinate) const;

    double low_[3] = {0, 0, 0};
    double edge_ = 4.0;
    std::int64_t count_[3] = {1, 1, 1};
    std::vector<std::int64_t> first_;  // per cell, its first atom
    std::vector<std::int64_t> next_;   // per atom, the next atom of its cell
    std::vector<std::int64_t> cell_;   // per atom, its cell
};

}  // namespace qova
