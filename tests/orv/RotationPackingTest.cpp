/*
 * Checks the conversion between a rotation matrix and three angles: omega is the turn, theta the
 * tilt of the axis from z, and phi the direction of the axis in the x-y plane. PackedRotation
 * holds degrees, while ComputeRotation and the overload with separate outputs work in radians.
 * Known matrices come first, then a round trip over a grid, and last the limits at which a matrix
 * is refused.
 */
#include "RotationPacking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

namespace {

using orv::Math::Matrix3x3;
using orv::Math::PackedRotation;

void ExpectAngles(PackedRotation const& r, double omega, double theta, double phi) {
    EXPECT_NEAR(r.omega, omega, 1e-9);
    EXPECT_NEAR(r.theta, theta, 1e-9);
    EXPECT_NEAR(r.phi, phi, 1e-9);
}

TEST(PackRotation, QuarterTurnsAboutEachAxisAndTheIdentity) {
    ExpectAngles(orv::Math::PackRotation(Matrix3x3::Identity), 0, 0, 0);
    // The trace is 1, so cos omega = (1 - 1) / 2 = 0 and omega is 90. The axis is z, which gives
    // theta 0; the x axis below gives theta 90 and phi 0, the y axis phi 90.
    ExpectAngles(orv::Math::PackRotation(Matrix3x3{{0, -1, 0, 1, 0, 0, 0, 0, 1}}), 90, 0, 0);
    ExpectAngles(orv::Math::PackRotation(Matrix3x3{{1, 0, 0, 0, 0, -1, 0, 1, 0}}), 90, 90, 0);
    ExpectAngles(orv::Math::PackRotation(Matrix3x3{{0, 0, 1, 0, 1, 0, -1, 0, 0}}), 90, 90, 90);
}

TEST(PackRotation, HalfTurnsTakeTheDegeneratePath) {
    struct Case {
        Matrix3x3 m;
    };
    // About x, about the diagonal of the x-y plane, and slightly off 180 degrees about z.
    double const a = 1e-4;
    // At 180 degrees the matrix is symmetric, so the axis can't be read from differences of
    // mirrored elements. The third case is 1e-4 radians short of that, about 179.994 degrees, just
    // above the limit of 179.99.
    Case const cases[] = {
        {{{1, 0, 0, 0, -1, 0, 0, 0, -1}}},
        {{{0, 1, 0, 1, 0, 0, 0, 0, -1}}},
        {{{-std::cos(a), -std::sin(a), 0, std::sin(a), -std::cos(a), 0, 0, 0, 1}}},
    };
    for (Case const& c : cases) {
        double ortho = -1, packing = -1;
        PackedRotation const r = orv::Math::PackRotation(c.m, &ortho, &packing);
        EXPECT_GT(r.omega, 179.99);
        EXPECT_LT(ortho, 1e-12);
        EXPECT_LT(packing, 1e-9);
    }
    PackedRotation const about_x = orv::Math::PackRotation(cases[0].m);
    ExpectAngles(about_x, 180, 90, 0);
}

TEST(PackRotation, RoundTripOverAGrid) {
    double const pi = std::numbers::pi;
    // The grid stays off omega 0 and pi and theta 0 and pi, where different angles describe the
    // same rotation and no single answer could be expected.
    for (double omega = 0.05; omega < pi - 0.01; omega += 0.3)
        for (double theta = 0.05; theta < pi; theta += 0.3)
            for (double phi = -pi + 0.05; phi <= pi; phi += 0.4) {
                Matrix3x3 m;
                orv::Math::ComputeRotation(m, omega, theta, phi);
                double o = 0, t = 0, p = 0;
                orv::Math::PackRotation(m, o, t, p, 1e-7);
                ASSERT_NEAR(o, omega, 1e-9) << omega << ' ' << theta << ' ' << phi;
                ASSERT_NEAR(t, theta, 1e-7) << omega << ' ' << theta << ' ' << phi;
                ASSERT_NEAR(p, phi, 1e-7) << omega << ' ' << theta << ' ' << phi;
            }
}

TEST(PackRotation, TraceToleranceAndItsErrorText) {
    Matrix3x3 near_identity = Matrix3x3::Identity;
    // The trace becomes 3 + 1e-7 and the cosine 1 + 5e-8, which is still accepted as no rotation.
    // The 3e-7 below gives 1 + 1.5e-7, which is refused.
    near_identity(0, 0) += 1e-7;
    ExpectAngles(orv::Math::PackRotation(near_identity), 0, 0, 0);

    Matrix3x3 beyond = Matrix3x3::Identity;
    beyond(0, 0) += 3e-7;
    double ortho = -1;
    try {
        orv::Math::PackRotation(beyond, &ortho);
        FAIL();
    } catch (char const* text) {
        std::string const expected =
            "\n\nError: Input rotation matrix is invalid (cos_omega=1)\nAssertion of "
            "\"cos_omega < static_cast<real>( 1.0f + eps )\" faild.\nfile \"FastMatrix\" line ";
        EXPECT_EQ(std::string(text).rfind(expected, 0), 0u) << text;
    }
    // The deviation is stored before the cosine is checked, so the caller has it even when the
    // call raises.
    EXPECT_NEAR(ortho, 6e-7, 1e-12);  // (1 + 3e-7)^2 - 1

    try {
        // The trace is -3, so the cosine comes out as -2, below the lower limit.
        orv::Math::PackRotation(Matrix3x3::Identity * -1.0);
        FAIL();
    } catch (char const* text) {
        EXPECT_NE(std::string(text).find("static_cast<real>( -1.0f - eps ) < cos_omega"),
                  std::string::npos);
    }
}

TEST(ComputeRotation, ZeroAngleIsTheExactIdentity) {
    Matrix3x3 m{};
    orv::Math::ComputeRotation(m, 0.0, 1.0, 2.0);
    // A comparison of bytes also tells -0.0 from 0.0, so the result must match Identity bit for
    // bit.
    EXPECT_EQ(std::memcmp(&m, &Matrix3x3::Identity, sizeof m), 0);
}

}  // namespace
