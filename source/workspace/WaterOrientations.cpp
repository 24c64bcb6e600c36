/*
 * Computes hydrogen positions by vector geometry alone, without any shared state.
 * DefaultOrientations pairs fixed directions, while FixingAxis supplies the axis that
 * RotatedOrientations expects: a unit vector perpendicular to the O-H1 direction.
 */
#include "WaterOrientations.h"

#include <cmath>

namespace water_orientations {

namespace {
constexpr double kSqrtTwoThirds = 0.816496580927726;
constexpr double kInverseSqrtThree = 0.5773502691896257;
}  // namespace

std::vector<HydrogenPair> DefaultOrientations(Vector const& oxygen) {
    double const a = kSqrtTwoThirds;
    double const b = kInverseSqrtThree;
    // Each direction has unit length (2/3 + 1/3 = 1), and two of them have the dot product -1/3,
    // about 109.5 degrees.
    Vector const t[4] = {{a, 0.0, b}, {-a, 0.0, b}, {0.0, a, -b}, {0.0, -a, -b}};
    std::vector<HydrogenPair> pairs;
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned j = i + 1; j < 4; ++j)
            pairs.emplace_back(oxygen + kDefaultBondLength * t[i], oxygen + kDefaultBondLength * t[j]);
    return pairs;
}

Vector FixingAxis(Vector const& oxygen, Vector const& hydrogen) {
    Vector const d = hydrogen - oxygen;
    Vector const units[3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    // The third product is reached only when d is itself tiny: for d = (0.8, 0, 0) the first is
    // zero and the second gives the z axis.
    Vector v = Cross(d, units[2]);
    for (unsigned i = 0; i < 2; ++i) {
        Vector const candidate = Cross(d, units[i]);
        if (candidate.Length() >= 0.001) {
            v = candidate;
            break;
        }
    }
    return v.Unit();
}

std::vector<HydrogenPair> RotatedOrientations(Vector const& oxygen, Vector const& h1, Vector const& axis, int n) {
    std::vector<HydrogenPair> pairs;
    Vector const d = h1 - oxygen;
    double const L = d.Length();
    Vector const u = L == 0.0 ? Vector::Nill : d / L;
    Vector const p = Cross(axis, u);
    for (int k = 0; k < n; ++k) {
        double const theta = k * (6.283185307179586 / n);
        Vector const q = std::cos(theta) * p + std::sin(theta) * axis;
        // With q a unit vector perpendicular to u, w has length sqrt((2 + 1) / 3) = 1, so the
        // second hydrogen also lies L from the oxygen.
        Vector const w = (1.4142135623730951 * q - u) * kInverseSqrtThree;
        pairs.emplace_back(h1, oxygen + L * w);
    }
    return pairs;
}

}  // namespace water_orientations
