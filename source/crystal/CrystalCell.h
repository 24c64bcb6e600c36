// Geometry of a crystal cell: the orthogonalisation matrix whose columns are the cell
// vectors a, b, c in Cartesian coordinates (a along x, b in the x-y plane), and the scale
// matrix, its inverse, that turns Cartesian coordinates into fractional ones.
#pragma once

#include "FastMatrix.h"
#include "pdbIO.h"

namespace Chemistry {

// The orthogonalisation matrix of a cell with edges a, b, c (positive and finite, in Å)
// and angles alpha, beta, gamma (degrees). Raises an error text for an impossible cell.
orv::Math::Matrix3x3 ComputeCrystalPeriod(double a, double b, double c, double alpha, double beta,
                                          double gamma);

// The scale matrix of a CRYST1 record's cell: the inverse of its orthogonalisation matrix.
orv::Math::Matrix3x3 ComputeScaleMatrix(pdbData::CRYST1 const& cryst);

}  // namespace Chemistry
