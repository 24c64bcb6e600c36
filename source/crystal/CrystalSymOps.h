// Crystal-closure operators: the movements that carry a molecule onto its neighbouring
// copies in the crystal, computed from a space group, the cell's scale matrix and the
// molecule's centre, and collected in an ordered set that holds each movement once.
#pragma once

#include <set>

#include "CrystalSymmetryOperator.h"
#include "FastMatrix.h"
#include "pdbIO.h"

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

// The closure operators of a PDB file's crystal: its CRYST1 space group, the scale matrix
// of its SCALE records (replaced by the cell's own when they differ only slightly, kept
// with a warning when they differ more) and the centre of its carbon atoms. Raises an
// error text for a file without CRYST1 or with fewer than three scale rows.
int ComputeCrystalSymmetryOperators(CrystalSymmetryOperators& operators, pdbData const& pdb,
                                    double max_ortho_error, double max_packing_error);

// The mean position of the atoms whose name has "C" as its second character; raises an
// error text when there is none.
orv::Math::Vector3D CarbonCenter(pdbData const& pdb);

}  // namespace Chemistry
