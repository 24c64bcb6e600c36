#include "Disulfides.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kRadiansToDegrees = 57.29577951308232;
// The weights are single-precision constants widened to double.
constexpr double kAngleWeight = static_cast<double>(0.2f);
constexpr double kTorsionWeight = static_cast<double>(0.05f);
constexpr double kBondTorsionWeight = static_cast<double>(0.1f);
// 90 times the single-precision 0.1: the penalty of a degenerate bond torsion.
constexpr double kDegenerateBondTorsion = -9.00000013411045;

// The running score less the penalty of one sulfur's view of the other: the CB-SG-SG
// angle off 104 degrees and the CA-CB-SG-SG torsion off 80 or 180 in absolute value.
double SulfurStep(double running, orv::ChainBuilder const& frame, orv::Math::Vector3D const& other) {
    double angle = 0.0;
    double const torsion = frame.GetTorsion(other, nullptr, &angle, false) * kRadiansToDegrees;
    angle *= kRadiansToDegrees;
    double const t = std::fabs(torsion);
    double const off = std::min(std::fabs(t - 180.0), std::fabs(t - 80.0));
    return running - kAngleWeight * std::fabs(angle - 104.0) - kTorsionWeight * off;
}

// The CB-SG-SG-CB torsion term.
double BondTorsionTerm(orv::Math::Vector3D const& d, orv::ChainBuilder const& sg1, orv::ChainBuilder const& sg2) {
    orv::Math::Vector3D const u1 = Cross(d, sg1.SecondAxis());
    orv::Math::Vector3D const u2 = Cross(d, sg2.SecondAxis());
    double const p = Dot(u1, u2);
    if (p == 0.0) return 0.0;
    double const c = p / std::sqrt(u1.SquaredLength() * u2.SquaredLength());
    if (c >= 1.0 || c <= -1.0) return kDegenerateBondTorsion;
    float const chi3 = static_cast<float>(std::acos(c) * kRadiansToDegrees);
    return -kBondTorsionWeight * std::fabs(std::fabs(static_cast<double>(chi3)) - 90.0);
}

// Runs the score from `best`: false as soon as the running value falls below 0 in the
// distance or sulfur steps; otherwise `score` receives the final value (maybe negative).
bool RunScore(orv::ChainBuilder const& sg1, orv::ChainBuilder const& sg2, double best, double& score) {
    orv::Math::Vector3D const d = sg2.Origin() - sg1.Origin();
    double const D = d.Length();
    double const distance_term =
        D == 0.0 ? -40.0 : -20.0 * std::fabs(static_cast<double>(static_cast<float>(D)) - 2.0);
    double const r = best + distance_term;
    if (r < 0) return false;
    double const A = SulfurStep(r, sg1, sg2.Origin());
    if (A < 0) return false;
    double const G = SulfurStep(A, sg2, sg1.Origin());
    if (G < 0) return false;
    score = G + BondTorsionTerm(d, sg1, sg2);
    return true;
}

}  // namespace

namespace Chemistry {

double ScoreDisulfideBond(orv::ChainBuilder const& sg1, orv::ChainBuilder const& sg2, double best) {
    if (best < 0) return 0.0;
    double score = 0.0;
    if (!RunScore(sg1, sg2, best, score)) return 0.0;
    return score < 0 ? 0.0 : score;
}

bool DisulfideBondPossible(orv::ChainBuilder const& sg1, orv::ChainBuilder const& sg2, double best) {
    double score = 0.0;
    if (!RunScore(sg1, sg2, best, score)) return false;
    return !(score < 0);
}

}  // namespace Chemistry

float Chemistry::DisulfideBondEnergy(double score) {
    static long double const fourth_root_of_fifth = std::pow(0.2L, 0.25L);
    double const x = (score - 50.0) * -0.02;
    long double energy = -50.0L;  // the limit of the formula for scores of 50 and more
    if (x > 0.2)
        energy = (1.0L - x) * 0.625L * -50.0L;
    else if (x > 0)
        energy = (1.0L - std::pow(static_cast<long double>(x), 0.25L) * 0.5L / fourth_root_of_fifth) * -50.0L;
    return static_cast<float>(energy);
}
