// A spatial look-up of model atoms for the clash and break tests: atoms are filed by
// number in the foundation's cubic cells of 4 A, so every atom within 3.5 A of a point
// lies in the point's cell or one of the 26 around it, and a test of one atom meets only
// its neighbours instead of the whole model. The cells are told the model's box at the
// start, so that they keep it in an array unless a few atoms lie far away. Atoms move: each
// keeps the place it was filed by, whose cell is the one it is filed in. An atom with a
// coordinate that is not finite is kept in no cell, as its distance to any atom is never
// within 3.5.
#pragma once

#include "ModelAtoms.h"
#include "PointCells.h"

#include <cstddef>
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
    orv::PointCells<std::size_t> cells_;
    std::vector<Position> filed_at_;  // per atom, the place it was filed by
};

}  // namespace qova
