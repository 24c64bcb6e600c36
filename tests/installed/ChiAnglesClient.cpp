// A client of the installed headers that takes chi differences and chi distances of a
// residue type in both precisions the header declares, float (a rotamer record's own
// angles) and double: each call must link against the library and the two precisions
// must agree. A residue name that is no amino acid is refused as the client's fault
// (no internal check text), and a huge angle ends the call as an undefined one.
// Usage: chi_angles_client
#include "TupexEx.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr double kDegree = 3.141592653589793 / 180;

bool Agree(float single, double twice, double tolerance) {
    return std::fabs(static_cast<double>(single) - twice) <= tolerance;
}

}  // namespace

int main() {
    Chemistry::ResidueType const lys(Chemistry::ResidueType::LYS, 0);
    double const a[] = {60, 170, -60, 180};
    double const b[] = {50, -170, 60, -175};
    float const af[] = {60, 170, -60, 180};
    float const bf[] = {50, -170, 60, -175};

    double distance = 0;
    float distanceFloat = 0;
    signed char const summed = lys.SquareDistance(distance, a, b, true);
    signed char const summedFloat = lys.SquareDistance(distanceFloat, af, bf, true);

    double ar[4], br[4], out[4];
    float arf[4], brf[4], outFloat[4];
    for (int i = 0; i < 4; ++i) {
        ar[i] = a[i] * kDegree;
        br[i] = b[i] * kDegree;
        arf[i] = static_cast<float>(ar[i]);
        brf[i] = static_cast<float>(br[i]);
    }
    signed char const computed = lys.SubstractChiAngles(out, ar, br, true);
    signed char const computedFloat = lys.SubstractChiAngles(outFloat, arf, brf, true);

    bool same = summed == 4 && summedFloat == 4 && computed == 4 && computedFloat == 4 &&
                Agree(distanceFloat, distance, 1e-2) && std::fabs(distance - (9 * 100 + 8 * 400 + 7 * 14400 + 6 * 25)) < 1e-9;
    for (int i = 0; i < 4; ++i) same = same && Agree(outFloat[i], out[i], 1e-5);
    if (!same) {
        std::fprintf(stderr, "chi angles client: float and double disagree (distance %g and %g)\n",
                     static_cast<double>(distanceFloat), distance);
        return 1;
    }

    Chemistry::ResidueType const water("HOH", false);
    char const* refusal = "";
    try {
        water.SubstractChiAngles(out, ar, br, true);
    } catch (char const* text) {
        refusal = text;
    }
    if (water.ChiNumber(true) != 0 || std::strstr(refusal, "SubstractChiAngles on residue type -1") == nullptr ||
        std::strstr(refusal, "Assertion of") != nullptr) {
        std::fprintf(stderr, "chi angles client: a water's chis were not refused plainly: %s\n", refusal);
        return 1;
    }
    double const huge[] = {60, 1e30, -60, 180};
    if (lys.SquareDistance(distance, huge, b, true) != 1) {
        std::fprintf(stderr, "chi angles client: a huge chi2 was not taken as undefined\n");
        return 1;
    }
    return 0;
}
