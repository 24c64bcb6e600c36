// The space-group lookup: expands a space group, given by the name a CRYST1 record
// carries, into the Cartesian movements of its symmetry operators in one crystal, each
// brought next to the molecule by a whole-cell shift.
#pragma once

#include <list>

#include "FastMatrix.h"

// The Cartesian movement of the fractional operator `op` in the crystal whose movement
// from Cartesian to fractional coordinates is `cell`: x -> C^-1 (R (C x + s) + t + n - s),
// where the whole-cell shift n keeps the image of `centre` within half a cell of it along
// every cell axis. A singular cell gives elements that are not finite.
orv::Math::SpatialMovement3D ComputeCorrectSymmertyOperator(orv::Math::SpatialMovement3D const& op,
                                                            orv::Math::SpatialMovement3D const& cell,
                                                            orv::Math::Vector3D centre);

namespace orv::Math {

// Fills `movements` with the Cartesian movements of every operator of the named group
// except the identity, in the table's order. False (and an empty list) for a name that
// is not in the table; names match byte for byte.
bool ComputeCrystalSymmertyOperators(std::list<SpatialMovement3D>& movements, char const* group,
                                     SpatialMovement3D const& cell, Vector3D centre);

}  // namespace orv::Math
