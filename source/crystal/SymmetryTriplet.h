// A crystallographic symmetry operator in exact form, read from its coordinate triplet
// (for example "-y+1/2,x,z+3/4"): an integer rotation acting on fractional coordinates and
// a translation counted in twelfths of the cell edges, which holds every fraction used.
#pragma once

#include <array>
#include <string_view>

#include "FastMatrix.h"

namespace Chemistry {

struct SymmetryTriplet {
    // Twelfths per cell edge: 1/2, 1/3, 1/4 and 1/6 are all whole numbers of twelfths.
    static constexpr int kDenominator = 12;

    std::array<std::array<int, 3>, 3> rotation{};
    std::array<int, 3> translation{};

    // Reads one triplet: three comma-separated sums of signed terms x, y, z (either case),
    // whole numbers and fractions n/d. A malformed text raises an error text.
    static SymmetryTriplet Parse(std::string_view text);

    // This operator followed by the translation `shift` (twelfths); with `reduce` every
    // component of the sum is brought into [0, 1) of a cell edge.
    SymmetryTriplet Shifted(std::array<int, 3> const& shift, bool reduce) const;

    // The operator as a movement of fractional coordinates: each translation component is
    // the double nearest to its fraction, and no element is a negative zero.
    orv::Math::SpatialMovement3D Movement() const;

    friend bool operator==(SymmetryTriplet const&, SymmetryTriplet const&) = default;
};

}  // namespace Chemistry
