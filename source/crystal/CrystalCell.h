// Geometry of a crystal cell: the orthogonalisation matrix whose columns are the cell
// vectors a, b, c in Cartesian coordinates (a along x, b in the x-y plane), and the scale
// matrix, its inverse, that turns Cartesian coordinates into fractional ones.
#pragma once

#include "FastMatrix.h"

namespace Chemistry {

// The orthogonalisation matrix of a cell with edges a, b, c (positive and finite, in Å)
// and angles alpha, beta, gamma (degrees). Raises an error text for an impossible cell.
orv::Math::Matrix3x3 ComputeCrystalPeriod(double a, double b, double c, double alpha, double beta,
                                          double gamma);

}  // namespace Chemistry
