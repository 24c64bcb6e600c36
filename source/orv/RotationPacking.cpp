#include "RotationPacking.h"

#include <cmath>
#include <numbers>

#include "CmnDef.h"

namespace orv::Math {

namespace {

constexpr double kPi = std::numbers::pi;

// Below this sine of omega the axis is read from the columns of m - I instead of the
// antisymmetric part, which vanishes near 0 and 180 degrees.
constexpr double kSmallSine = 0.001f;
// Above this omega a degenerate axis is an error rather than rounding near the identity.
constexpr double kSmallOmega = 0.01f;

Vector3D const& UnitVector(unsigned k) {
    static Vector3D const units[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    return units[k];
}

// The rotation axis of a rotation by nearly 180 degrees: every column of m - I is
// perpendicular to the axis, so the cross product of the two longest ones gives it.
Vector3D AxisFromColumns(Matrix3x3 const& m) {
    Vector3D w[3];
    double lengths[3];
    for (unsigned k = 0; k < 3; ++k) {
        w[k] = m * UnitVector(k) - UnitVector(k);
        lengths[k] = w[k].SquaredLength();
    }
    if (lengths[1] > lengths[0]) return lengths[2] > lengths[0] ? Cross(w[1], w[2]) : Cross(w[0], w[1]);
    return lengths[2] > lengths[1] ? Cross(w[0], w[2]) : Cross(w[0], w[1]);
}

void PackDegenerate(Matrix3x3 const& m, double omega, double& theta, double& phi) {
    Vector3D const n = AxisFromColumns(m);
    double const L = n.Length();
    if (omega > kSmallOmega)
        ORV_ASSERT_AS(static_cast<double>(0.2) < L, "static_cast<real>(0.2) < L", "FastMatrix",
                      "Unexpected bevaviour");
    if (L == 0) {
        // Columns of m - I exactly parallel: no axis can be read; keep a defined result.
        theta = 0;
        phi = 0;
        return;
    }
    theta = std::acos(n.z / L);
    phi = std::atan2(n.y, n.x);

    // The cross product fixes the axis only up to its sign: keep the closer candidate.
    Matrix3x3 r1, r2;
    ComputeRotation(r1, omega, theta, phi);
    ComputeRotation(r2, omega, kPi - theta, phi + kPi);
    if ((m - r1).Norm() > (m - r2).Norm()) {
        theta = kPi - theta;
        phi = phi > 0 ? phi - kPi : phi + kPi;
    }
}

}  // namespace

void ComputeRotation(Matrix3x3& m, double omega, double theta, double phi) {
    if (omega == 0) {
        m = Matrix3x3::Identity;
        return;
    }
    double const c = std::cos(omega);
    double const s = std::sin(omega);
    double const sin_theta = std::sin(theta);
    double const n[3] = {sin_theta * std::cos(phi), sin_theta * std::sin(phi), std::cos(theta)};
    // Cross-product matrix of n.
    double const e[3][3] = {{0, -n[2], n[1]}, {n[2], 0, -n[0]}, {-n[1], n[0], 0}};
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned j = 0; j < 3; ++j)
            m(i, j) = (i == j ? c : 0.0) + (1 - c) * n[i] * n[j] + s * e[i][j];
}

void PackRotation(Matrix3x3 const& m, double& omega, double& theta, double& phi, double eps) {
    double const cos_omega = (m(0, 0) + m(1, 1) + m(2, 2) - 1) * 0.5;
    double s;
    if (cos_omega > 1) {
        ORV_ASSERT_AS(cos_omega < static_cast<double>(1.0f + eps),
                      "cos_omega < static_cast<real>( 1.0f + eps )", "FastMatrix",
                      "Input rotation matrix is invalid (cos_omega=" << cos_omega << ")");
        omega = 0;
        s = 0;
    } else if (cos_omega <= -1) {
        ORV_ASSERT_AS(static_cast<double>(-1.0f - eps) < cos_omega,
                      "static_cast<real>( -1.0f - eps ) < cos_omega", "FastMatrix",
                      "Input rotation matrix is invalid (cos_omega=" << cos_omega << ")");
        omega = kPi;
        s = 0;
    } else {
        omega = std::acos(cos_omega);
        s = std::sqrt(1 - cos_omega * cos_omega);
    }

    if (s > kSmallSine) {
        double const cos_theta = (m(1, 0) - m(0, 1)) * 0.5 / s;
        if (cos_theta > 1) {
            ORV_ASSERT_AS(cos_theta < static_cast<double>(1.0f + 10 * eps),
                          "cos_theta < static_cast<real>(1.0f + 10*eps)", "FastMatrix",
                          "Failed to pack rotation with so high precision (eps = " << eps << ")");
            theta = 0;
        } else if (cos_theta < -1) {
            ORV_ASSERT_AS(static_cast<double>(-1.0f - 10 * eps) < cos_theta,
                          "static_cast<real>(-1.0f - 10*eps) < cos_theta", "FastMatrix",
                          "Failed to pack rotation with so high precision (eps = " << eps << ")");
            theta = kPi;
        } else {
            theta = std::acos(cos_theta);
        }
        phi = std::atan2(m(0, 2) - m(2, 0), m(2, 1) - m(1, 2));
        return;
    }
    if (omega < eps) {
        omega = theta = phi = 0;
        return;
    }
    PackDegenerate(m, omega, theta, phi);
}

PackedRotation PackRotation(Matrix3x3 const& m, double* ortho_error, double* packing_error) {
    if (ortho_error != nullptr) *ortho_error = (m.Transposed() * m - Matrix3x3::Identity).Norm();
    double omega = 0, theta = 0, phi = 0;
    PackRotation(m, omega, theta, phi, 1e-7);
    if (packing_error != nullptr) {
        Matrix3x3 rebuilt;
        ComputeRotation(rebuilt, omega, theta, phi);
        *packing_error = (rebuilt - m).Norm();
    }
    return {omega * kRadiansToDegrees, theta * kRadiansToDegrees, phi * kRadiansToDegrees};
}

}  // namespace orv::Math
