// Packed rotations: a rotation matrix stored as three angles, the angle omega about an
// axis and the axis's polar angle theta (from z) and azimuth phi (in the x-y plane, from x).
// Conversions in both directions, with the checks that a matrix is a proper rotation.
#pragma once

#include "FastMatrix.h"

namespace orv::Math {

// Radians to degrees and back, as used wherever packed angles leave the geometry code.
inline constexpr double kRadiansToDegrees = 57.29577951308232;
inline constexpr double kDegreesToRadians = 0.017453292519943295;

// The rotation by omega about n = (sin theta cos phi, sin theta sin phi, cos theta),
// counter-clockwise seen from the tip of n (radians). omega exactly 0 gives the identity.
void ComputeRotation(Matrix3x3& m, double omega, double theta, double phi);

// Finds the packed angles of m in radians: omega in [0, pi], theta in [0, pi], phi in
// [-pi, pi]. Raises an error text when m is no rotation within the tolerance eps.
void PackRotation(Matrix3x3 const& m, double& omega, double& theta, double& phi, double eps);

// Packs m with the tolerance 1e-7 and returns the angles in degrees. `ortho_error`
// receives the Frobenius norm of m^T m - I (before packing), `packing_error` that of the
// difference between the rebuilt rotation and m.
PackedRotation PackRotation(Matrix3x3 const& m, double* ortho_error = nullptr,
                            double* packing_error = nullptr);

}  // namespace orv::Math
