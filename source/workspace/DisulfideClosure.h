// Closing disulfide bonds. The two rotamers of a bond come from a library of discrete
// chi1 values, so their sulfurs may lie well off a real bond (1.1 or 2.5 A apart where
// real bonds are 2.0-2.1 A). Turning each cysteine's SG about its CA-CB axis (its chi1)
// by the least amount that gives the pair a real bond's geometry closes the bond; no
// other atom moves. Two cysteines whose SG atoms cannot meet so at any chi1 cannot bond.
#pragma once

#include "FastMatrix.h"

namespace Chemistry {

// The atoms of one cysteine that a bond's closure reads, and its SG that it moves.
struct CysteineSulfur {
    orv::Math::Vector3D ca;
    orv::Math::Vector3D cb;
    orv::Math::Vector3D sg;
};

// Sulfur-sulfur distances a closed bond has.
inline constexpr double kShortestDisulfide = 1.9;
inline constexpr double kLongestDisulfide = 2.2;

// Whether some chi1 of each cysteine gives a bond geometry: sulfurs within the distances
// above and both CB-SG-SG angles within 15 degrees of 104, both on the exact positions
// and on the positions as a model file holds them (coordinates rounded to 0.001 A), so
// that a bond written at the edge of the window still reads inside it.
bool DisulfideClosable(CysteineSulfur const& a, CysteineSulfur const& b);

// Moves both SG atoms to the bond geometry closest to the ideal one (sulfurs 2.04 A
// apart, CB-SG-SG angles of 104 degrees, a CB-SG-SG-CB torsion of +-90) weighed against
// the size of the turns, among those DisulfideClosable accepts. False, with nothing
// moved, when there is none.
bool CloseDisulfide(CysteineSulfur& a, CysteineSulfur& b);

}  // namespace Chemistry
