#include "ScaledExpSum.h"

#include <bit>
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TUPEX_AVX2_EXP 1
#include <immintrin.h>
#endif

namespace Chemistry {

namespace {

// exp(y) = 2^(i/128) 2^e exp(r) with y = (128 e + i) ln2/128 + r and |r| <= ln2/256: the
// power of two from a table, exp(r) - 1 from its Taylor series to the fifth power (the sixth
// term is below 2^-60). Entry i holds the bits of 2^(i/128), rounded to nearest, less i << 45,
// so that adding the shifted integer part (128 e + i) << 45 gives the bits of 2^(i/128) 2^e.
constexpr std::uint64_t kPowers[128] = {
    0x3ff0000000000000, 0x3feff63da9fb3335, 0x3fefec9a3e778061, 0x3fefe315e86e7f85,
    0x3fefd9b0d3158574, 0x3fefd06b29ddf6de, 0x3fefc74518759bc8, 0x3fefbe3ecac6f383,
    0x3fefb5586cf9890f, 0x3fefac922b7247f7, 0x3fefa3ec32d3d1a2, 0x3fef9b66affed31b,
    0x3fef9301d0125b51, 0x3fef8abdc06c31cc, 0x3fef829aaea92de0, 0x3fef7a98c8a58e51,
    0x3fef72b83c7d517b, 0x3fef6af9388c8dea, 0x3fef635beb6fcb75, 0x3fef5be084045cd4,
    0x3fef54873168b9aa, 0x3fef4d5022fcd91d, 0x3fef463b88628cd6, 0x3fef3f49917ddc96,
    0x3fef387a6e756238, 0x3fef31ce4fb2a63f, 0x3fef2b4565e27cdd, 0x3fef24dfe1f56381,
    0x3fef1e9df51fdee1, 0x3fef187fd0dad990, 0x3fef1285a6e4030b, 0x3fef0cafa93e2f56,
    0x3fef06fe0a31b715, 0x3fef0170fc4cd831, 0x3feefc08b26416ff, 0x3feef6c55f929ff1,
    0x3feef1a7373aa9cb, 0x3feeecae6d05d866, 0x3feee7db34e59ff7, 0x3feee32dc313a8e5,
    0x3feedea64c123422, 0x3feeda4504ac801c, 0x3feed60a21f72e2a, 0x3feed1f5d950a897,
    0x3feece086061892d, 0x3feeca41ed1d0057, 0x3feec6a2b5c13cd0, 0x3feec32af0d7d3de,
    0x3feebfdad5362a27, 0x3feebcb299fddd0d, 0x3feeb9b2769d2ca7, 0x3feeb6daa2cf6642,
    0x3feeb42b569d4f82, 0x3feeb1a4ca5d920f, 0x3feeaf4736b527da, 0x3feead12d497c7fd,
    0x3feeab07dd485429, 0x3feea9268a5946b7, 0x3feea76f15ad2148, 0x3feea5e1b976dc09,
    0x3feea47eb03a5585, 0x3feea34634ccc320, 0x3feea23882552225, 0x3feea155d44ca973,
    0x3feea09e667f3bcd, 0x3feea012750bdabf, 0x3fee9fb23c651a2f, 0x3fee9f7df9519484,
    0x3fee9f75e8ec5f74, 0x3fee9f9a48a58174, 0x3fee9feb564267c9, 0x3feea0694fde5d3f,
    0x3feea11473eb0187, 0x3feea1ed0130c132, 0x3feea2f336cf4e62, 0x3feea427543e1a12,
    0x3feea589994cce13, 0x3feea71a4623c7ad, 0x3feea8d99b4492ed, 0x3feeaac7d98a6699,
    0x3feeace5422aa0db, 0x3feeaf3216b5448c, 0x3feeb1ae99157736, 0x3feeb45b0b91ffc6,
    0x3feeb737b0cdc5e5, 0x3feeba44cbc8520f, 0x3feebd829fde4e50, 0x3feec0f170ca07ba,
    0x3feec49182a3f090, 0x3feec86319e32323, 0x3feecc667b5de565, 0x3feed09bec4a2d33,
    0x3feed503b23e255d, 0x3feed99e1330b358, 0x3feede6b5579fdbf, 0x3feee36bbfd3f37a,
    0x3feee89f995ad3ad, 0x3feeee07298db666, 0x3feef3a2b84f15fb, 0x3feef9728de5593a,
    0x3feeff76f2fb5e47, 0x3fef05b030a1064a, 0x3fef0c1e904bc1d2, 0x3fef12c25bd71e09,
    0x3fef199bdd85529c, 0x3fef20ab5fffd07a, 0x3fef27f12e57d14b, 0x3fef2f6d9406e7b5,
    0x3fef3720dcef9069, 0x3fef3f0b555dc3fa, 0x3fef472d4a07897c, 0x3fef4f87080d89f2,
    0x3fef5818dcfba487, 0x3fef60e316c98398, 0x3fef69e603db3285, 0x3fef7321f301b460,
    0x3fef7c97337b9b5f, 0x3fef864614f5a129, 0x3fef902ee78b3ff6, 0x3fef9a51fbc74c83,
    0x3fefa4afa2a490da, 0x3fefaf482d8e67f1, 0x3fefba1bee615a27, 0x3fefc52b376bba97,
    0x3fefd0765b6e4540, 0x3fefdbfdad9cbe14, 0x3fefe7c1819e90d8, 0x3feff3c22b8f71f1,
};
constexpr double kInverseStep = 0x1.71547652b82fep+7;  // 128 / ln2
// ln2/128 in two parts: the first with 40 significant bits, so that its product with the
// integer part (below 2^13 in magnitude for arguments down to -40) is exact.
constexpr double kStepHigh = 0x1.62e42fefa2000p-8;
constexpr double kStepLow = 0x1.9ef35793c7673p-48;
// Adding it rounds to an integer, which then stands in the low bits of the sum.
constexpr double kRound = 0x1.8p52;
constexpr double kC3 = 0x1.5555555555555p-3;  // 1/6
constexpr double kC4 = 0x1.5555555555555p-5;  // 1/24
constexpr double kC5 = 0x1.1111111111111p-7;  // 1/120
// Four lanes work out every term and drop the negligible ones afterwards: their arguments
// are raised to this first, which keeps every step of the reduction in range.
constexpr double kLowest = -40.0;

// The term of one lane: exp(y) for y at or above kNegligible, 0 below.
double Term(double y) {
    if (!(y >= ScaledExpSum::kNegligible)) return 0.0;
    double const shifted = y * kInverseStep + kRound;
    std::uint64_t const n = std::bit_cast<std::uint64_t>(shifted);
    double const kd = shifted - kRound;
    double const r = (y - kd * kStepHigh) - kd * kStepLow;
    double const scale = std::bit_cast<double>(kPowers[n & 127] + (n << 45));
    double const r2 = r * r;
    double const p = r + r2 * (0.5 + r * (kC3 + r * (kC4 + r * kC5)));
    return scale + scale * p;
}

// The four lanes' maxima and sums are combined in one fixed way on every path.
ScaledExpSum Combine(double const (&maxima)[4], double const (&sums)[4]) {
    ScaledExpSum result;
    double const low = maxima[1] > maxima[0] ? maxima[1] : maxima[0];
    double const high = maxima[3] > maxima[2] ? maxima[3] : maxima[2];
    result.maximum = high > low ? high : low;
    result.sum = (sums[0] + sums[1]) + (sums[2] + sums[3]);
    return result;
}

// Value j goes to lane j % 4, on every path.
void ScalarMaxima(double const* values, std::size_t count, double k, double (&maxima)[4]) {
    for (std::size_t j = 0; j < count; ++j) {
        double const v = k * values[j];
        maxima[j % 4] = v > maxima[j % 4] ? v : maxima[j % 4];
    }
}

void ScalarSums(double const* values, std::size_t count, double k, double maximum, double (&sums)[4]) {
    for (std::size_t j = 0; j < count; ++j) sums[j % 4] += Term(k * values[j] - maximum);
}

#if defined(TUPEX_AVX2_EXP)
// Values j to j + 3, lane by lane; lanes at or past count are left out: they read nothing
// and take no part in the maxima nor the sums.
__attribute__((target("avx2"))) __m256d Lanes(double const* values, std::size_t j, std::size_t count,
                                              __m256d& active) {
    if (j + 4 <= count) {
        active = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
        return _mm256_loadu_pd(values + j);
    }
    __m256i const lane = _mm256_setr_epi64x(0, 1, 2, 3);
    __m256i const mask = _mm256_cmpgt_epi64(_mm256_set1_epi64x(static_cast<long long>(count - j)), lane);
    active = _mm256_castsi256_pd(mask);
    return _mm256_maskload_pd(values + j, mask);
}

__attribute__((target("avx2"))) ScaledExpSum OfAvx2(double const* values, std::size_t count, double k) {
    __m256d const factor = _mm256_set1_pd(k);
    __m256d const none = _mm256_set1_pd(-1e300);
    __m256d top = none;
    __m256d active;
    for (std::size_t j = 0; j < count; j += 4) {
        __m256d const loaded = Lanes(values, j, count, active);
        __m256d const v = _mm256_blendv_pd(none, _mm256_mul_pd(factor, loaded), active);
        top = _mm256_max_pd(v, top);  // v > top ? v : top, lane by lane
    }
    double maxima[4];
    _mm256_storeu_pd(maxima, top);
    double const sums[4] = {0.0, 0.0, 0.0, 0.0};
    double const maximum = Combine(maxima, sums).maximum;

    __m256d const m = _mm256_set1_pd(maximum);
    __m256d const negligible = _mm256_set1_pd(ScaledExpSum::kNegligible);
    __m256d const lowest = _mm256_set1_pd(kLowest);
    __m256d const inverseStep = _mm256_set1_pd(kInverseStep);
    __m256d const round = _mm256_set1_pd(kRound);
    __m256d const stepHigh = _mm256_set1_pd(kStepHigh);
    __m256d const stepLow = _mm256_set1_pd(kStepLow);
    __m256d const half = _mm256_set1_pd(0.5);
    __m256d const c3 = _mm256_set1_pd(kC3);
    __m256d const c4 = _mm256_set1_pd(kC4);
    __m256d const c5 = _mm256_set1_pd(kC5);
    __m256i const low7 = _mm256_set1_epi64x(127);
    auto const* const powers = reinterpret_cast<long long const*>(kPowers);
    __m256d total = _mm256_setzero_pd();
    for (std::size_t j = 0; j < count; j += 4) {
        __m256d const loaded = Lanes(values, j, count, active);
        __m256d const raw = _mm256_sub_pd(_mm256_mul_pd(factor, loaded), m);
        __m256d const kept = _mm256_and_pd(active, _mm256_cmp_pd(raw, negligible, _CMP_GE_OQ));
        if (_mm256_movemask_pd(kept) == 0) continue;  // four terms of +0 leave the sums as they are
        __m256d const y = _mm256_max_pd(raw, lowest);
        __m256d const shifted = _mm256_add_pd(_mm256_mul_pd(y, inverseStep), round);
        __m256i const n = _mm256_castpd_si256(shifted);
        __m256d const kd = _mm256_sub_pd(shifted, round);
        __m256d const r = _mm256_sub_pd(_mm256_sub_pd(y, _mm256_mul_pd(kd, stepHigh)), _mm256_mul_pd(kd, stepLow));
        __m256i const power = _mm256_i64gather_epi64(powers, _mm256_and_si256(n, low7), 8);
        __m256d const scale = _mm256_castsi256_pd(_mm256_add_epi64(power, _mm256_slli_epi64(n, 45)));
        __m256d const r2 = _mm256_mul_pd(r, r);
        __m256d const series = _mm256_add_pd(
            half, _mm256_mul_pd(r, _mm256_add_pd(c3, _mm256_mul_pd(r, _mm256_add_pd(c4, _mm256_mul_pd(r, c5))))));
        __m256d const p = _mm256_add_pd(r, _mm256_mul_pd(r2, series));
        __m256d const term = _mm256_add_pd(scale, _mm256_mul_pd(scale, p));
        total = _mm256_add_pd(total, _mm256_and_pd(kept, term));
    }
    double laneSums[4];
    _mm256_storeu_pd(laneSums, total);
    return Combine(maxima, laneSums);
}
#endif

}  // namespace

ScaledExpSum ScaledExpSum::Of(double const* values, std::size_t count, double k) {
#if defined(TUPEX_AVX2_EXP)
    static bool const avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return OfAvx2(values, count, k);
#endif
    return OfPortable(values, count, k);
}

ScaledExpSum ScaledExpSum::OfPortable(double const* values, std::size_t count, double k) {
    double maxima[4] = {-1e300, -1e300, -1e300, -1e300};
    double sums[4] = {0.0, 0.0, 0.0, 0.0};
    ScalarMaxima(values, count, k, maxima);
    double const maximum = Combine(maxima, sums).maximum;
    ScalarSums(values, count, k, maximum, sums);
    return Combine(maxima, sums);
}

}  // namespace Chemistry
