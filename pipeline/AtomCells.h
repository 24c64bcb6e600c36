// A spatial look-up of model atoms for the clash and break tests: atoms are kept in
// cubic cells of 4 A, so every atom within 3.5 A of a point lies in the point's cell
// or one of the 26 around it, and a test of one atom meets only its neighbours instead
// of the whole model. The cells are an array over the model's box when that box holds
// few cells for its atoms, and only the occupied cells otherwise (a model with a few
// atoms far away). An atom with a coordinate that is not finite is kept in no cell, as
// its distance to any atom is never within 3.5.
#pragma once

#include "ModelAtoms.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace qova {

class AtomCells {
public:
    // The atoms numbered 0 to at.size() - 1, each placed at its position.
    explicit AtomCells(const std::vector<Position>& at);

    // Moves an atom to a position.
    void place(std::size_t atom, const Position& at);

    // Appends to `found` every atom that may lie within 3.5 A of `at` (each once, with
    // others farther away); nothing for a point that is not finite.
    void near(const Position& at, std::vector<std::size_t>& found) const;

private:
    static constexpr std::int64_t kNone = -1;

    std::int64_t index_along(int axis, float coordinate) const;
    std::int64_t cell_of(const Position& at) const;
    std::int64_t first_in(std::int64_t cell) const;
    std::int64_t& first_slot(std::int64_t cell);

    double low_[3] = {0, 0, 0};
    std::int64_t count_[3] = {1, 1, 1};
    bool dense_ = true;
    std::vector<std::int64_t> first_;                         // per cell of the box, its first atom
    std::unordered_map<std::int64_t, std::int64_t> sparse_;  // the same for occupied cells only
    std::vector<std::int64_t> next_;                          // per atom, the next atom of its cell
    std::vector<std::int64_t> cell_;                          // per atom, its cell
};

}  // namespace qova
