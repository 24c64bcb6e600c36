/*
 * Inverts a 3x3 matrix by solving for the three columns of the inverse together. InverseMatrix
 * sets the identity beside the input and balances the rows, GaussDirect reduces a copy to
 * triangular form, and back substitution then solves one right-hand column at a time.
 */
#include "FastMatrix.h"

#include <utility>

namespace orv::Math {

FastMatrix<double, 3, 6> GaussDirect(FastMatrix<double, 3, 6> const& a, bool zero_below) {
    FastMatrix<double, 3, 6> work = a;
    // Exchanges swap these pointers, not the numbers, so the result must be read through rows, not
    // from work.
    double* rows[3] = {&work(0, 0), &work(1, 0), &work(2, 0)};
    for (unsigned k = 0; k <= 2; ++k) {
        double best = 0;
        int pivot = -1;
        for (unsigned i = k; i <= 2; ++i) {
            double const magnitude = std::fabs(rows[i][k]);
            // The strict comparison against 0 leaves pivot at -1 for an all-zero column and keeps
            // the upper row on a tie.
            if (magnitude > best) {
                best = magnitude;
                pivot = static_cast<int>(i);
            }
        }
        if (pivot < 0) continue;
        std::swap(rows[k], rows[pivot]);
        for (unsigned i = k + 1; i <= 2; ++i) {
            double const factor = -rows[i][k] / rows[k][k];
            for (unsigned j = k; j < 6; ++j) rows[i][j] = rows[k][j] * factor + rows[i][j];
            if (zero_below) rows[i][k] = 0;
        }
    }
    FastMatrix<double, 3, 6> result;
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned j = 0; j < 6; ++j) result(i, j) = rows[i][j];
    return result;
}

Matrix3x3 InverseMatrix(Matrix3x3 const& m) {
    FastMatrix<double, 3, 6> augmented;
    for (unsigned i = 0; i < 3; ++i) {
        for (unsigned j = 0; j < 3; ++j) {
            augmented(i, j) = m(i, j);
            augmented(i, j + 3) = Matrix3x3::ident_init(static_cast<unsigned short>(i),
                                                        static_cast<unsigned short>(j));
        }
        double sum = 0;
        for (unsigned j = 0; j < 6; ++j) sum += std::fabs(augmented(i, j));
        // The identity entry keeps sum at 1 or more. Scaling both halves alike leaves the solution
        // unchanged: [2 0 0 | 1 0 0] has sum 3 and scale 2, giving [4 0 0 | 2 0 0].
        double const scale = 6 / sum;
        for (unsigned j = 0; j < 6; ++j) augmented(i, j) *= scale;
    }
    FastMatrix<double, 3, 6> const u = GaussDirect(augmented, true);
    Matrix3x3 inverse{};
    for (unsigned c = 0; c < 3; ++c) {
        double x[3];
        x[2] = u(2, 3 + c) / u(2, 2);
        for (int j = 1; j >= 0; --j) {
            double known = 0;
            for (unsigned l = static_cast<unsigned>(j) + 1; l <= 2; ++l) known += u(j, l) * x[l];
            x[j] = (u(j, 3 + c) - known) / u(j, j);
        }
        for (unsigned j = 0; j < 3; ++j) inverse(j, c) = x[j];
    }
    return inverse;
}

}  // namespace orv::Math
