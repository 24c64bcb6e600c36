// Hydrogen placement of water orientations: the six defaults and the turns about a fixed
// hydrogen.
#include "WaterOrientations.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using water_orientations::Vector;

// The cosine is the dot product over both lengths; a zero-length vector would make it 0/0, and the
// resulting NaN would fail the EXPECT_NEAR that uses it.
double AngleDegrees(Vector const& a, Vector const& b) {
    return std::acos(Dot(a, b) / (a.Length() * b.Length())) * 57.29577951308232;
}

TEST(WaterOrientations, SixDefaultsAtTheTetrahedralAngle) {
    Vector const oxygen{1.0, -2.0, 3.0};
    auto const pairs = water_orientations::DefaultOrientations(oxygen);
    ASSERT_EQ(pairs.size(), 6u);
    // The factors are sqrt(2/3) and sqrt(1/3), so a*a + b*b = 0.64. Offsets (a, b) and (-a, b) in
    // one plane thus have length 0.8 and the cosine (b*b - a*a) / 0.64 = -1/3, about 109.47
    // degrees.
    double const a = 0.816496580927726 * 0.8;
    double const b = 0.5773502691896257 * 0.8;
    EXPECT_NEAR(pairs.front().first.x - oxygen.x, a, 1e-15);
    EXPECT_NEAR(pairs.front().second.x - oxygen.x, -a, 1e-15);
    EXPECT_NEAR(pairs.back().first.y - oxygen.y, a, 1e-15);
    EXPECT_NEAR(pairs.back().second.z - oxygen.z, -b, 1e-15);
    for (auto const& [h1, h2] : pairs) {
        EXPECT_NEAR((h1 - oxygen).Length(), 0.8, 1e-12);
        EXPECT_NEAR((h2 - oxygen).Length(), 0.8, 1e-12);
        EXPECT_NEAR(AngleDegrees(h1 - oxygen, h2 - oxygen), std::acos(-1.0 / 3.0) * 57.29577951308232, 1e-9);
    }
}

TEST(WaterOrientations, FixedHydrogenTurnsTheOther) {
    Vector const oxygen{0.5, 0.5, 0.5};
    Vector const h1 = oxygen + Vector{0.95, 0.0, 0.0};
    Vector const axis = water_orientations::FixingAxis(oxygen, h1);
    // Along x, d x e1 vanishes and the axis comes from d x e2 = (0, 0, 0.95).
    EXPECT_NEAR(axis.z, 1.0, 1e-15);

    auto const pairs = water_orientations::RotatedOrientations(oxygen, h1, axis, 6);
    ASSERT_EQ(pairs.size(), 6u);
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        SCOPED_TRACE(k);
        // Exact equality, with no tolerance: the fixed hydrogen has to come back unchanged, not
        // recomputed from the oxygen.
        EXPECT_TRUE(pairs[k].first == h1);
        Vector const h2 = pairs[k].second - oxygen;
        EXPECT_NEAR(h2.Length(), 0.95, 1e-12);
        EXPECT_NEAR(AngleDegrees(h1 - oxygen, h2), std::acos(-1.0 / std::sqrt(3.0)) * 57.29577951308232, 1e-9);
        // Consecutive second hydrogens are 60 degrees apart around the O-H1 axis.
        Vector const next = pairs[(k + 1) % pairs.size()].second - oxygen;
        Vector const u{1.0, 0.0, 0.0};
        // Taking away the part along u leaves what is perpendicular to O-H1, so the angle measured
        // is the turn alone. At k = 5 the index wraps to 0, so six turns of 60 degrees close the
        // circle.
        EXPECT_NEAR(AngleDegrees(h2 - Dot(h2, u) * u, next - Dot(next, u) * u), 60.0, 1e-9);
    }
    EXPECT_TRUE(water_orientations::RotatedOrientations(oxygen, h1, axis, 0).empty());
}

}  // namespace
