/*
 * Keeps the hydrogen-bond criterion and computes the pair energy from it. Setup works out squares,
 * reciprocals and cosines beforehand in single precision, so an energy call mostly compares and
 * multiplies. The energy starts as the van der Waals term, which a failed distance or angle test
 * returns unchanged; a pair that passes gets a blend.
 */
#include "HBond.h"

#include "Atoms.h"
#include "PairEnergy.h"
#include "Substance.h"

#include <cmath>

namespace Chemistry {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
// Slightly above 1 in single precision, so the radial factor exceeds 1 at the optimum.
constexpr float kRadialPeak = 1.000001f;

// The second value scales the excess over the limiting cosine to 0..1: 30 degrees gives 0.866 and
// 7.46, so a cosine of 0.933 becomes 0.5. The limit must not be 0 degrees, where the divisor
// vanishes.
void SetAngleLimit(float (&limit)[2], double degrees) {
    limit[0] = static_cast<float>(std::cos(degrees * kRadiansPerDegree));
    limit[1] = 1.0f / (1.0f - limit[0]);
}

void SetCriterion(HBondCriterion& criterion, double boost, double optimum, double spread,
                  double hydrogenLimit, double oxygenLimit) {
    criterion.detect = true;
    criterion.qqBoost = static_cast<float>(boost);
    float const b = static_cast<float>(optimum);
    float const c = static_cast<float>(spread);
    // With the defaults 2.3 and 0.8 a squared distance must lie between 2.25 and 9.61.
    criterion.dc[0] = (b + c) * (b + c);
    criterion.dc[1] = (b - c) * (b - c);
    criterion.dc[2] = b;
    criterion.dc[3] = c;
    criterion.dc[4] = c * c;
    criterion.dc[5] = 1.0f / (c * c);
    criterion.dc[6] = b + c;
    criterion.dc[7] = b - c;
    SetAngleLimit(criterion.angH, hydrogenLimit);
    SetAngleLimit(criterion.angO, oxygenLimit);
}

HBondCriterion& Criterion() {
    static HBondCriterion criterion = [] {
        HBondCriterion defaults{};
        SetCriterion(defaults, 20, 2.3, 0.8, 30, 30);
        return defaults;
    }();
    return criterion;
}

float DotAsFloat(Atom::Vector const& a, Atom::Vector const& b) {
    return static_cast<float>(Dot(a, b));
}

}  // namespace

HBondCriterion const& CurrentHBondCriterion() { return Criterion(); }

double SetupHBondCriterion(double qq_Boost, double OptDistance, double OptDistVar,
                           double Max_H_angle, double Max_O_angle) {
    HBondCriterion& criterion = Criterion();
    // The negated test also catches NaN. The boost returned is then the kept one, not the
    // argument.
    if (!(qq_Boost > 0)) {
        criterion.detect = false;
        return criterion.qqBoost;
    }
    SetCriterion(criterion, qq_Boost, OptDistance, OptDistVar, Max_H_angle, Max_O_angle);
    return criterion.qqBoost;
}

double GetHBondEnergy(Oxygen const* oxygen, Hydrogen const* hydrogen) {
    if (oxygen->type == nullptr || hydrogen->type == nullptr) return 0;
    HBondCriterion const& hb = Criterion();
    Atom::Vector const v = hydrogen->position - oxygen->position;
    float const d2 = DotAsFloat(v, v);
    double const vdw = EnergyTable::Item(oxygen->type, hydrogen->type)->Energy(d2);

    if (!(hb.dc[1] < d2 && d2 < hb.dc[0])) return vdw;
    float const u = DotAsFloat(v, hydrogen->direction);
    // v runs from the oxygen to the hydrogen, so a negative product means the donor direction
    // points back towards the oxygen.
    if (!(u < 0)) return vdw;
    float const r = std::sqrt(d2);
    float const cosH = -u / r;
    if (!(cosH > hb.angH[0])) return vdw;
    // The first oxygen direction within the limit is taken, not the better of the two.
    float cosO = DotAsFloat(v, oxygen->directions[0]) / r;
    if (!(cosO > hb.angO[0])) {
        cosO = DotAsFloat(v, oxygen->directions[1]) / r;
        if (!(cosO > hb.angO[0])) return vdw;
    }

    float const offset = r - hb.dc[2];
    float const t = offset * offset;
    // Falls from 1 at the optimum to 0 at the spread: with the defaults, r = 2.7 gives t = 0.16
    // and a factor of 0.75.
    float const radial = t < hb.dc[4] ? kRadialPeak - t * hb.dc[5] : 0.0f;
    float const angularH = (cosH - hb.angH[0]) * hb.angH[1];
    float const angularO = (cosO - hb.angO[0]) * hb.angO[1];
    float const s = std::sqrt(angularH * radial * angularO);
    float const qq = static_cast<float>(oxygen->type->Charge() * hydrogen->type->Charge());
    // Near s = 1 almost only the boosted charge term counts; at s = 0 the plain van der Waals
    // energy is left.
    return s * qq * hb.qqBoost + (1 - s) * vdw;
}

}  // namespace Chemistry
