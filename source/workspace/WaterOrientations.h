// Where the two hydrogens of a water go around its fixed oxygen: the six default
// orientations (the pairs of four tetrahedral directions) and the orientations that keep
// one given hydrogen and turn the other around the oxygen-hydrogen axis.
#pragma once

#include "FastMatrix.h"

#include <utility>
#include <vector>

namespace water_orientations {

using Vector = orv::Math::Vector3D;
using HydrogenPair = std::pair<Vector, Vector>;

// O-H distance of the default orientations.
inline constexpr double kDefaultBondLength = 0.8;

// The six default orientations around the oxygen: both hydrogens 0.8 from it at the
// tetrahedral angle, the pairs (0,1), (0,2), (0,3), (1,2), (1,3), (2,3) of four directions.
std::vector<HydrogenPair> DefaultOrientations(Vector const& oxygen);

// The unit axis about which FixHydrogen turns the free hydrogen: the first of d x e1,
// d x e2, d x e3 (d from the oxygen to the hydrogen) at least 0.001 long, else the third.
Vector FixingAxis(Vector const& oxygen, Vector const& hydrogen);

// n orientations keeping h1 and turning the second hydrogen about the O-H1 axis in steps of
// 360/n degrees, starting in the direction axis x (h1 - O); both O-H distances are |h1 - O|.
// A hydrogen on the oxygen gives the second hydrogen on the oxygen too.
std::vector<HydrogenPair> RotatedOrientations(Vector const& oxygen, Vector const& h1, Vector const& axis, int n);

}  // namespace water_orientations
