/*
 * Places the three cell vectors in Cartesian space from six cell parameters, and inverts the
 * result to get the scale matrix. The direction of c is found first as two angles, theta away from
 * the z axis and phi around it, and each impossible cell that shows up on the way raises an error
 * before the matrix is filled.
 */
#include "CrystalCell.h"

#include <cmath>
#include <numbers>

#include "CmnDef.h"
#include "RotationPacking.h"

namespace Chemistry {

namespace {

bool IsCellEdge(double length) { return std::isfinite(length) && length > 0.0; }

}  // namespace

orv::Math::Matrix3x3 ComputeCrystalPeriod(double a, double b, double c, double alpha, double beta,
                                          double gamma) {
    // A zero, negative or undefined edge would give copies that collapse onto the molecule
    // or undefined movements.
    ORV_REQUIRE(IsCellEdge(a) && IsCellEdge(b) && IsCellEdge(c), "CrystalSymOps",
               "Invalid crystal cell edges: a = " << a << ", b = " << b << ", c = " << c);
    double const to_radians = orv::Math::kDegreesToRadians;
    double const sin_gamma = std::sin(gamma * to_radians);
    // The sine divides below, and a zero, negative or NaN value fails this comparison.
    ORV_REQUIRE(0.0 < sin_gamma, "CrystalSymOps", "Invalid gamma angle");
    // std::cos gives about 6e-17 for 90 degrees; the exact zero puts c exactly on z when beta is
    // 90 too.
    double const cos_alpha = alpha == 90.0 ? 0.0 : std::cos(alpha * to_radians);

    double sin_theta = 0.0;
    double phi = 0.0;
    // A right beta would make the divisor cos_beta vanish, so phi is set directly to a quarter
    // turn.
    if (beta == 90.0) {
        sin_theta = std::fabs(cos_alpha / sin_gamma);
        ORV_REQUIRE(sin_theta < 1.0, "CrystalSymOps", "Invalid crystal angles: sin_theta = " << sin_theta);
        phi = cos_alpha > 0.0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
    } else {
        double const cos_beta = std::cos(beta * to_radians);
        double const u = (cos_alpha - std::cos(gamma * to_radians) * cos_beta) / sin_gamma;
        phi = std::atan(u / cos_beta);
        // The sign of cos_beta passes to sin_theta, hence the two bounds below.
        sin_theta = cos_beta / std::cos(phi);
        ORV_REQUIRE(sin_theta < 1.0, "CrystalSymOps", "Invalid CRYST1 record: sin_theta = " << sin_theta);
        ORV_REQUIRE(-1.0 < sin_theta, "CrystalSymOps", "Invalid CRYST1 record: sin_theta = " << sin_theta);
    }
    double const theta = std::asin(sin_theta);

    orv::Math::Matrix3x3 period{};
    // With b = 10 and gamma = 120, column b becomes (-5, 8.66, 0).
    period(0, 0) = a;
    period(0, 1) = b * std::cos(gamma * to_radians);
    period(0, 2) = c * sin_theta * std::cos(phi);
    period(1, 1) = b * sin_gamma;
    period(1, 2) = c * sin_theta * std::sin(phi);
    period(2, 2) = c * std::cos(theta);
    return period;
}

orv::Math::Matrix3x3 ComputeScaleMatrix(pdbData::CRYST1 const& cryst) {
    return orv::Math::InverseMatrix(
        ComputeCrystalPeriod(cryst.a, cryst.b, cryst.c, cryst.alpha, cryst.beta, cryst.gamma));
}

}  // namespace Chemistry
