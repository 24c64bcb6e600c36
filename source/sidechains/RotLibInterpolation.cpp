// Rotamers blended bilinearly between the four bins around (phi, psi): probabilities,
// counts and spreads as weighted sums, chi angles as weighted circular means.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CmnDef.h"
#include "RotLibMemo.h"

namespace {

constexpr char kUnit[] = "RotLib";

// Stored tenths to radians with the single-precision factors, slightly more than exact,
// so that truncating the angle back to tenths returns the stored value.
double TenthsToRadians(std::int16_t tenths) {
    return tenths * static_cast<double>(0.1f) * static_cast<double>(0.017453292f);
}

// Radians to tenths, both products with a 64-bit significand, truncated toward zero.
std::int16_t RadiansToTenths(double radians) {
    long double const tenths = static_cast<long double>(radians) *
                               static_cast<long double>(57.29577951308232) * 10.0L;
    return static_cast<std::int16_t>(tenths);
}

// Nearest bin index of an angle already divided by 10, wrapped into 0 to 35.
int ScaledBinIndex(double scaled) {
    int index = static_cast<int>(std::floor(scaled + 0.5)) % 36;
    return index < 0 ? index + 36 : index;
}

}  // namespace

void RotLibMemo::InterpolateBPCS(RotamerInfo& record, RotamerInfo const* const src[4],
                                 double const w[4]) {
    Chemistry::ResidueType const type(record.residueType(), 0);
    int const chi_count = type.ChiNumberRLE();
    double P = 0.0;
    double C = 0.0;
    double Sc[4] = {};
    double Ss[4] = {};
    double Sg[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (!(w[i] > 0.0)) continue;
        RotamerInfo const& source = *src[i];
        ORV_ASSERT_AS(source.residueType() == record.residueType(),
                      "src.residueType == rot_info.residueType", kUnit,
                      "Inconsistency in rotamer library");
        ORV_ASSERT_AS(source.Id() == record.Id(), "src.Id == rot_info.Id", kUnit,
                      "Inconsistency in rotamer library");
        C += w[i] * source.count;
        P += w[i] * source.probability;
        for (int j = 0; j < 4; ++j) {
            double const angle = j < chi_count ? TenthsToRadians(source.chi[j])
                                               : std::numeric_limits<double>::quiet_NaN();
            double c = std::cos(angle);
            double s = std::sin(angle);
            // A two-fold symmetric end group is turned by half a turn where that brings
            // it nearer to the corners summed so far.
            if (type.FlippingFactor(static_cast<std::uint8_t>(j), true) == 2 &&
                Sc[j] * c + Ss[j] * s < 0.0) {
                c = -c;
                s = -s;
            }
            Sc[j] += w[i] * c;
            Ss[j] += w[i] * s;
            Sg[j] += w[i] * source.sigma[j];
        }
    }
    for (int j = 0; j < 4; ++j) {
        // Chis the type does not have are left at zero.
        record.chi[j] = j < chi_count ? RadiansToTenths(std::atan2(Ss[j], Sc[j])) : 0;
        record.sigma[j] = static_cast<std::int16_t>(Sg[j]);
    }
    record.count = static_cast<std::uint16_t>(C);
    ORV_ASSERT_AS(P <= 1.000000001, "P <= 1.000000001", kUnit,
                  "Interpolation of rotamer's probability failed");
    record.probability = static_cast<float>(P);
}

std::int16_t RotLibMemo::InterpolateRotamers(RotamerInfo* out, std::uint16_t capacity,
                                             Chemistry::ResidueType type, double phi,
                                             double psi, double maxProbSum) const {
    ORV_ASSERT_AS(std::isfinite(phi) && std::isfinite(psi),
                  "std::isfinite( phi ) && std::isfinite( psi )", kUnit,
                  "Backbone angle is undefined");
    double const x = phi * 0.1;
    double const y = psi * 0.1;
    double const phi0 = 10.0 * std::floor(x);
    double const psi0 = 10.0 * std::floor(y);
    double const a = x - std::floor(x);
    double const b = y - std::floor(y);
    double const w[4] = {(1 - a) * (1 - b), a * (1 - b), a * b, (1 - a) * b};
    double const corner_phi[4] = {phi0, phi0 + 10.0, phi0 + 10.0, phi0};
    double const corner_psi[4] = {psi0, psi0, psi0 + 10.0, psi0 + 10.0};

    Chemistry::ResidueType const plain(Chemistry::TypeCode(type), 0);
    std::int16_t n = 0;
    RotamerInfo const* bin = GetRotamers(plain, corner_phi[0], corner_psi[0], &n, -1.0);
    if (n <= 0) return 0;
    ORV_ASSERT_AS(n <= capacity, "rot_number <= out_capacity", kUnit, "Buffer overflow");

    // One work array per corner, sorted by Id so that position k holds the same rotamer
    // in all four bins.
    std::vector<RotamerInfo> work(4 * static_cast<std::size_t>(n));
    for (int i = 0; i < 4; ++i) {
        if (i > 0) bin = GetRotamers(plain, corner_phi[i], corner_psi[i], nullptr, -1.0);
        RotamerInfo* const corner = work.data() + i * n;
        std::copy(bin, bin + n, corner);
        std::sort(corner, corner + n, RotamerInfo::IndexLess);
        // Rotamers are matched by their Ids: each bin of a type lists the same rotamers,
        // each once. A corner of weight 0 takes no part.
        if (!(w[i] > 0.0)) continue;
        auto const place = [&](int c) {
            return std::string(plain.Name()) + " at phi " +
                   std::to_string(BinAngle(Chemistry::NearestBinIndex(corner_phi[c]))) + ", psi " +
                   std::to_string(BinAngle(Chemistry::NearestBinIndex(corner_psi[c])));
        };
        for (int k = 0; k < n; ++k) {
            if (k > 0 && corner[k].Id() == corner[k - 1].Id())
                ORV_RAISE(kUnit, "The rotamer library \"" << path_ << "\" is damaged: the rotamers of " << place(i)
                                                          << " list the rotamer " << corner[k].Id() << " twice");
            if (i > 0 && corner[k].Id() != work[k].Id())
                ORV_RAISE(kUnit, "The rotamer library \"" << path_ << "\" is damaged: the rotamers of " << place(i)
                                                          << " are not those of " << place(0));
        }
    }

    auto const bin_index =
        static_cast<std::uint16_t>(ScaledBinIndex(x) * 36 + ScaledBinIndex(y));
    std::uint8_t const code = work[0].residueType();
    for (int k = 0; k < n; ++k) {
        out[k] = RotamerInfo();
        out[k].setResidueType(code);
        out[k].setBin(bin_index);
        out[k].setId(work[k].Id());
        RotamerInfo const* const src[4] = {&work[k], &work[n + k], &work[2 * n + k],
                                           &work[3 * n + k]};
        InterpolateBPCS(out[k], src, w);
    }

    double p_sum = 0.0;
    for (int k = 0; k < n; ++k) p_sum += out[k].probability;
    ORV_ASSERT_AS(std::fabs(p_sum - 1.0) < 1e-5, "fabs( p_sum - 1.0 ) < 1e-5", kUnit,
                  "Invalid probability");

    // Rotamers of equal probability stay in the order of their Id.
    std::stable_sort(out, out + n, RotamerInfo::ProbabilityGreater);

    if (!(maxProbSum > 0.0 && maxProbSum < 1.0)) return n;
    // Rotamers whose probabilities stay below the cut (a cut nearer to 1 than the rounding
    // of the sum) are all taken, as the nearest bin's are.
    double sum = 0.0;
    std::int16_t ret = 0;
    while (ret < n && sum < maxProbSum) sum += out[ret++].probability;
    return ret;
}
