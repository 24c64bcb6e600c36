/*
 * Builds a movement from packed angles, and turns crystal axes into the steps between neighbouring
 * cells. LatticeSteps first counts the usable leading axes, then numbers the cells in base 3, one
 * digit per axis.
 */
#include "CrystalMovements.h"

#include "CmnDef.h"
#include "RotationPacking.h"

#include <cmath>

namespace crystal_movements {

Movement FromPackedAngles(double const (&angles)[3], double const (&translation)[3]) {
    Movement m;
    orv::Math::ComputeRotation(m.rotation, angles[0] * orv::Math::kDegreesToRadians,
                               angles[1] * orv::Math::kDegreesToRadians, angles[2] * orv::Math::kDegreesToRadians);
    m.translation = Vector{translation[0], translation[1], translation[2]};
    return m;
}

namespace {

// The largest absolute coordinate, a NaN coordinate counting as 0.
double LargestMagnitude(double const (&axis)[3]) {
    double largest = 0.0;
    for (double const value : axis) {
        double const magnitude = std::isnan(value) ? 0.0 : std::fabs(value);
        if (magnitude > largest) largest = magnitude;
    }
    return largest;
}

}  // namespace

std::deque<Vector> LatticeSteps(double const (*axes)[3]) {
    unsigned Dim = 0;
    while (axes != nullptr && Dim < 3) {
        double const largest = LargestMagnitude(axes[Dim]);
        // An infinite coordinate fails isfinite and an axis of NaNs counts as 0; the first
        // unusable axis ends the count, so the ones after it are ignored.
        if (!(std::isfinite(largest) && largest >= 1.0)) break;
        ++Dim;
    }
    ORV_REQUIRE(Dim != 0, "Space", "Valid crystal axes are missing");

    unsigned combinations = 1;
    for (unsigned a = 0; a < Dim; ++a) combinations *= 3;

    std::deque<Vector> steps;
    Vector previous = Vector::Nill;
    for (unsigned code = 1; code < combinations; ++code) {
        Vector cell = Vector::Nill;
        unsigned digits = code;
        for (unsigned a = 0; a < Dim; ++a, digits /= 3) {
            Vector const axis{axes[a][0], axes[a][1], axes[a][2]};
            if (digits % 3 == 1) cell += axis;
            if (digits % 3 == 2) cell -= axis;
        }
        // With axes a and b, codes 1, 2 and 3 are the cells +a, -a and +b, so the steps are a, -2a
        // and a+b. The steps add up to the last cell, which AppendSymmetryMovements relies on.
        steps.push_back(cell - previous);
        previous = cell;
    }
    return steps;
}

}  // namespace crystal_movements
