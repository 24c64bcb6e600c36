// The four fixed axes of every k-DOP box: the face normals of a regular tetrahedron.
// A point is bounded by projecting it on these axes; the projection is bit-exact
// because boxes are stored in workspace files and compared across runs.
#pragma once

#include "FastMatrix.h"

#include <bit>
#include <cstdint>

namespace orv::kDOPs::Geometry {

struct Tetrahedral {
    static constexpr unsigned axes = 4;

    // The doubles nearest to sqrt(2/3) and 1/sqrt(3), taken from their bit patterns:
    // 1.0/sqrt(3.0) rounds to the next larger double.
    static constexpr double kxy = std::bit_cast<double>(std::uint64_t{0x3FEA20BD700C2C3E});
    static constexpr double k_z = std::bit_cast<double>(std::uint64_t{0x3FE279A74590331C});

    // Projections of (x, y, z) on the axes (kxy, 0, k_z), (-kxy, 0, k_z), (0, kxy, -k_z) and
    // (0, -kxy, -k_z). The evaluation order fixes the rounding.
    static void project_in(double x, double y, double z, double* p) {
        double const a = kxy * x;
        double const b = kxy * y;
        double const c = k_z * z;
        p[0] = a + c;
        p[1] = c - a;
        p[2] = b - c;
        p[3] = -b - c;
    }

    static void project_in(Math::Vector3D const& point, double* p) {
        project_in(point.x, point.y, point.z, p);
    }

    // The unit vector of an axis.
    static Math::Vector3D Axis(unsigned i) {
        switch (i) {
            case 0: return {kxy, 0.0, k_z};
            case 1: return {-kxy, 0.0, k_z};
            case 2: return {0.0, kxy, -k_z};
            default: return {0.0, -kxy, -k_z};
        }
    }
};

}  // namespace orv::kDOPs::Geometry
