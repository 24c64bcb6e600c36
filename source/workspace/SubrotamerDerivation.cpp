/*
 * Spreads one rotamer record into nearby records on a grid of chi angles. The spread of each
 * leading defined chi is compared with two thresholds to choose its number of points and their
 * spacing. A counter then steps through all combinations, drops those too far from the centre, and
 * weights the rest down with distance. A last pass rescales the weights, so it must follow the
 * complete enumeration. The shorter overload forwards to the longer one and needs room for
 * kMaxSubrotamers records.
 */
#include "SubrotamerDerivation.h"

#include "CmnDef.h"
#include "UndefinedNumbers.h"
#include "aaResType.h"

#include <cstdlib>

namespace SubrotThresholds::Refinement {
// A spread of 10 gives three points at the last chi (between 7 and 17) but five at the fourth from
// the end (above 8).
float const lo[6] = {0, 7, 6, 5, 4, 3};
float const hi[6] = {0, 17, 14, 11, 8, 6};
}  // namespace SubrotThresholds::Refinement

namespace {
float const kDefaultLo[6] = {0, 0, 0, 0, 0, 0};
float const kDefaultHi[6] = {888, 888, 888, 888, 888, 888};
}  // namespace

unsigned short DeriveSubrotamers(TUPEX::ResRotInfo* out, TUPEX::ResRotInfo const& base,
                                 unsigned char maxDev, float const* lo, float const* hi) {
    return DeriveSubrotamers(out, kMaxSubrotamers, base, maxDev, lo, hi);
}

unsigned short DeriveSubrotamers(TUPEX::ResRotInfo* out, std::size_t capacity,
                                 TUPEX::ResRotInfo const& base, unsigned char maxDev,
                                 float const* lo, float const* hi) {
    // The early returns below write out[0] without a further check.
    ORV_ASSERT(capacity > 0, "TupexEx", "Buffer overflow: too many sub-rotamers");
    if (lo == nullptr) lo = kDefaultLo;
    if (hi == nullptr) hi = kDefaultHi;
    Chemistry::ResidueType const type = base.type;
    bool const known = type.Code >= 0 && type.Code < Chemistry::ResidueType::NumberOfTypes;
    // The record is copied unchanged here, whereas the grid path would also replace its variances.
    if (maxDev == 0 || !known) {
        out[0] = base;
        return 1;
    }

    // The grid of each leading defined chi: 5, 3 or 1 points by its spread.
    int const full = type.ChiNumber(true);
    int n = 0;
    while (n < full && n < 4 && orv::isDefined(base.chi[n])) ++n;
    if (n == 0) {
        out[0] = base;
        return 1;
    }
    int points[4];
    float step[4];
    for (int i = 0; i < n; ++i) {
        int const t = full - i;  // position counted from the end of the side chain
        // With the refinement thresholds at the last chi, a spread of 20 gives offsets -20, -10,
        // 0, 10, 20, and a spread of 10 gives -10, 0, 10.
        float const s = base.variance[i];
        if (s > hi[t]) {
            points[i] = 5;
            step[i] = s / 2;
        } else if (s > lo[t]) {
            points[i] = 3;
            step[i] = s;
        } else {
            points[i] = 1;
            step[i] = 2 * s;
        }
    }

    // Every combination of grid indices, chi 1 changing fastest, counted without recursion.
    int index[4] = {0, 0, 0, 0};
    std::size_t written = 0;
    long double sum = 0;
    for (;;) {
        TUPEX::ResRotInfo record = base;
        int deviation = 0;
        double probability = base.probability;
        // Stopping early leaves the record half filled, which is harmless because it is then
        // discarded.
        for (int i = 0; i < n && deviation <= maxDev; ++i) {
            int const m = index[i] - points[i] / 2;
            if (m != 0) record.chi[i] = base.chi[i] + static_cast<float>(m) * step[i];
            record.variance[i] = step[i] / 3;
            deviation += std::abs(m);
            if (std::abs(m) == 1) probability *= 0.95;
            if (std::abs(m) == 2) probability *= 0.9;
        }
        if (deviation <= maxDev) {
            ORV_ASSERT_AS(written < capacity, "written < capacity", "TupexEx",
                          "Buffer overflow: too many sub-rotamers");
            record.probability = static_cast<float>(probability);
            sum += record.probability;
            out[written++] = record;
        }
        // Works like an odometer: a full digit returns to 0 and carries into the next; a carry out
        // of the last digit ends the loop.
        int i = 0;
        while (i < n && ++index[i] == points[i]) index[i++] = 0;
        if (i == n) break;
    }

    // For base probability 0.5 and one chi with three points, 0.475 + 0.5 + 0.475 = 1.45 is scaled
    // back to 0.5.
    double const scale = static_cast<double>(base.probability / sum);
    for (std::size_t k = 0; k < written; ++k)
        out[k].probability = static_cast<float>(out[k].probability * scale);
    return static_cast<unsigned short>(written);
}
