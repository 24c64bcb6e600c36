// Crystal-closure operators: the movements that carry a molecule onto its neighbouring
// copies in the crystal, computed from a space group, the cell's scale matrix and the
// molecule's centre, and collected in an ordered set that holds each movement once.
#pragma once

#include <set>

#include "CrystalSymmetryOperator.h"
#include "FastMatrix.h"

namespace Chemistry {

using CrystalSymmetryOperators = std::set<CrystalSymmetryOperator>;

// Adds to `operators` the copies of `op` shifted by -1, 0 and +1 cell along each column
// (a, b, c) of `period`, the shift recorded in each copy; with `skip_zero_shift` the
// unshifted copy is left out.
void GenerateTranslations(orv::Math::Matrix3x3 const& period, CrystalSymmetryOperator const& op,
                          CrystalSymmetryOperators& operators, bool skip_zero_shift);

// Adds the closure operators of the named space group for the cell with the given scale
// matrix and the molecule centred at `centre`: the 26 lattice neighbours of the molecule
// and, for every other operator of the group, its copy next to the molecule with the 26
// neighbours of that copy. Returns the number of operators added. Raises an error text
// for an unknown group, a singular scale matrix, or a movement that is not a rotation
// within `max_ortho_error` or does not pack within `max_packing_error`.
int ComputeCrystalSymmetryOperators(CrystalSymmetryOperators& operators, char const* group,
                                    orv::Math::Matrix3x3 const& scale, orv::Math::Vector3D centre,
                                    double max_ortho_error, double max_packing_error);

}  // namespace Chemistry
