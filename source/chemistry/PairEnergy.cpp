/*
 * Computes how two atom types repel and attract at a distance, and samples that curve into tables
 * that are read for many pairs at once. Item looks a pair up in a shared grid and, where the entry
 * is empty, has the constructor sample VdW::InteractionEnergy under a lock. AddEnergies then reads
 * the finished table without locking, as nothing here changes a table once it is published. The
 * Classic functions bypass the tables and keep only the repulsion.
 */
#include "PairEnergy.h"

#include "Elements.h"
#include "Substance.h"

#include <array>
#include <atomic>
#include <mutex>
#include <cmath>
#include <algorithm>

#if defined(TUPEX_AVX2_DISPATCH)
#include <immintrin.h>
#endif

namespace Chemistry {

namespace {

constexpr double kRepulsionCore = 0.8254;
constexpr float kRepulsionCeiling = 10.0f;
constexpr double kWellBottom = 1.111111111;
// Makes the inner arc's base 1 at r = R, where y is -0.111111111, so the well starts from 0 there.
constexpr double kWellInnerScale = 9.000000009;
constexpr double kWellSteepness = 5.25264095185567;
constexpr double kWellOuterScale = 4.5000000045;
constexpr double kWellOuterSpan = 0.222222222;
// Equals kWellBottom + kWellOuterSpan, the r / R at which the well returns to 0; change them
// together, or the tables cut the curve off elsewhere.
constexpr double kReach = 1.333333333;

double SumOfRadii(Substance const* a, Substance const* b) { return a->Radius() + b->Radius(); }

// Falls in a straight line from the ceiling at the core to 0 at R. With R = 4 the core ends at
// 3.3016, and r = 3.6508, halfway, gives 5.
double Repulsion(double R, float r) {
    double const core = kRepulsionCore * R;
    if (r <= core) return kRepulsionCeiling;
    return kRepulsionCeiling * (R - r) / (R - core);
}

double Well(Substance const* a, Substance const* b, double R, float r) {
    double const w = a->Element()->wellDepth * b->Element()->wellDepth;
    // Leaves before the division by e below, which needs a positive depth.
    if (w <= 0) return 0;
    double const e = std::sqrt(w);
    double const y = r / R - kWellBottom;
    // Runs from 0 at r = R down to -e at the bottom. Dividing the exponent by e cancels the factor
    // e in the slope at R, which is about -47.3 / R whatever the depth.
    if (y < 0) return (std::pow(-kWellInnerScale * y, kWellSteepness / e) - 1) * e;
    // A parabola from -e at the bottom up to 0 at the reach, where x is 1.
    if (y <= kWellOuterSpan) {
        double const x = kWellOuterScale * y;
        return e * (x * x - 1);
    }
    return 0;
}

// Tables are made on first use, possibly by several pair-energy threads at once.
using TableGrid = std::array<std::array<std::atomic<EnergyTable const*>, Substance::MaxTypes + 1>,
                             Substance::MaxTypes + 1>;

std::mutex& TablesMutex() {
    static std::mutex mutex;
    return mutex;
}

// Entries start null, which Item takes as not built yet; the extra row and column make MaxTypes
// itself a valid serial.
TableGrid& Tables() {
    static TableGrid grid{};
    return grid;
}

}  // namespace

namespace VdW {

double InteractionEnergy(Substance const* a, Substance const* b, double squaredDistance) {
    // The root is taken in single precision, and the table samples inherit that rounding.
    float const r = std::sqrt(static_cast<float>(squaredDistance));
    double const R = SumOfRadii(a, b);
    if (r < R) return Repulsion(R, r);
    return Well(a, b, R, r);
}

double AtomRadius(Substance const* type) { return type->Radius() * kReach; }

double RepulsionTerm(Substance const* a, Substance const* b, double r) {
    double const R = SumOfRadii(a, b);
    return r < R ? Repulsion(R, static_cast<float>(r)) : 0.0;
}

double VdW_Pit(Substance const* a, Substance const* b, double r) {
    return Well(a, b, SumOfRadii(a, b), static_cast<float>(r));
}

}  // namespace VdW

namespace Classic {

double AtomRadius(Substance const* type) { return type->Radius(); }

double RepulsionTerm(Substance const* a, Substance const* b, double r) {
    return VdW::RepulsionTerm(a, b, r);
}

double InteractionEnergy(Substance const* a, Substance const* b, double squaredDistance) {
    return RepulsionTerm(a, b, std::sqrt(static_cast<float>(squaredDistance)));
}

}  // namespace Classic

EnergyTable::EnergyTable(Substance const* a, Substance const* b) {
    double const reach = kReach * a->Radius() + kReach * b->Radius();
    squaredCutoff_ = reach * reach;
    double const step = squaredCutoff_ / Samples;
    inverseStep_ = 1 / step;
    for (int k = 0; k < Samples; ++k) {
        // Sample k lies at (k + 1) steps, so the last one falls on the cutoff. The first 38 lie
        // inside the core and hold the ceiling, 10.
        samples_[k].energy = static_cast<float>(VdW::InteractionEnergy(a, b, (k + 1) * step));
        // Sample 0 has no predecessor; its difference is filled in after the loop, from those of
        // samples 1 and 2.
        if (k > 0) samples_[k].difference = samples_[k].energy - samples_[k - 1].energy;
    }
    // Below the first sample the line of the next two differences is extended.
    samples_[0].difference = 2 * samples_[1].difference - samples_[2].difference;
}

void EnergyTable::AddEnergies(double const* x, double const* y, double const* z, std::size_t count,
                              double const* px, double const* py, double const* pz, std::uint32_t const* points,
                              std::size_t pointCount, double* sums, std::size_t stride) const {
#if defined(TUPEX_AVX2_DISPATCH)
    static bool const avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        AddEnergiesAvx2(x, y, z, count, px, py, pz, points, pointCount, sums, stride);
        return;
    }
#endif
    for (std::size_t r = 0; r < pointCount; ++r)
        for (std::size_t s = 0, i = points[r]; s < count; ++s) {
            double const dx = x[s] - px[i];
            double const dy = y[s] - py[i];
            double const dz = z[s] - pz[i];
            // Rows follow the point's own number, not its place in the list, and a point listed
            // twice is added twice.
            sums[i * stride + s] += EnergyWithoutBranch(dx * dx + dy * dy + dz * dz);
        }
}

#if defined(TUPEX_AVX2_DISPATCH)
// Four places at a time, each lane with the same operations in the same order as
// EnergyWithoutBranch, so that the sums come out bit for bit as the scalar loop gives them.
__attribute__((target("avx2"))) void EnergyTable::AddEnergiesAvx2(double const* x, double const* y, double const* z,
                                                                  std::size_t count, double const* px,
                                                                  double const* py, double const* pz,
                                                                  std::uint32_t const* points,
                                                                  std::size_t pointCount, double* sums,
                                                                  std::size_t stride) const {
    __m256d const inverseStep = _mm256_set1_pd(inverseStep_);
    __m256d const squaredCutoff = _mm256_set1_pd(squaredCutoff_);
    __m256d const lastSample = _mm256_set1_pd(Samples - 1);
    __m128i const one = _mm_set1_epi32(1);
    // Gathered samples hold (energy, difference) per 64-bit lane: energies to the low half.
    __m256i const energiesFirst = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    // Reads each Sample as one 64-bit item, which relies on it being exactly two floats, energy
    // first.
    auto const* const samples = reinterpret_cast<long long const*>(samples_);
    // With count = 10 this is 8, and the scalar loop below takes the last two places.
    std::size_t const whole = count / 4 * 4;
    for (std::size_t r = 0; r < pointCount; ++r) {
        std::size_t const i = points[r];
        __m256d const pointX = _mm256_set1_pd(px[i]);
        __m256d const pointY = _mm256_set1_pd(py[i]);
        __m256d const pointZ = _mm256_set1_pd(pz[i]);
        double* const row = sums + i * stride;
        for (std::size_t s = 0; s < whole; s += 4) {
            __m256d const dx = _mm256_sub_pd(_mm256_loadu_pd(x + s), pointX);
            __m256d const dy = _mm256_sub_pd(_mm256_loadu_pd(y + s), pointY);
            __m256d const dz = _mm256_sub_pd(_mm256_loadu_pd(z + s), pointZ);
            // Multiplies and adds stay separate, x and y summed before z: a fused step or another
            // order would round differently from the scalar loop.
            __m256d const squaredDistance =
                _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)), _mm256_mul_pd(dz, dz));
            __m256d const u = _mm256_mul_pd(squaredDistance, inverseStep);
            // Clamping before the conversion keeps the index inside the table for far pairs. The
            // operand order matters: for NaN the second operand, the last sample, is returned.
            __m128i const k = _mm256_cvttpd_epi32(_mm256_min_pd(u, lastSample));
            __m256 const pairs = _mm256_permutevar8x32_ps(
                _mm256_castsi256_ps(_mm256_i32gather_epi64(samples, k, 8)), energiesFirst);
            __m256d const energy = _mm256_cvtps_pd(_mm256_castps256_ps128(pairs));
            __m256d const difference = _mm256_cvtps_pd(_mm256_extractf128_ps(pairs, 1));
            __m256d const fraction = _mm256_sub_pd(_mm256_cvtepi32_pd(_mm_add_epi32(k, one)), u);
            __m256d const inside = _mm256_sub_pd(energy, _mm256_mul_pd(fraction, difference));
            // False for NaN and at the cutoff itself, so the mask below turns those lanes into an
            // added 0.
            __m256d const within = _mm256_cmp_pd(squaredDistance, squaredCutoff, _CMP_LT_OQ);
            _mm256_storeu_pd(row + s, _mm256_add_pd(_mm256_loadu_pd(row + s), _mm256_and_pd(within, inside)));
        }
        for (std::size_t s = whole; s < count; ++s) {
            double const dx = x[s] - px[i];
            double const dy = y[s] - py[i];
            double const dz = z[s] - pz[i];
            row[s] += EnergyWithoutBranch(dx * dx + dy * dy + dz * dz);
        }
    }
}
#endif

EnergyTable const* EnergyTable::Item(Substance const* a, Substance const* b) {
    TableGrid& grid = Tables();
    std::atomic<EnergyTable const*>& entry = grid[a->Serial()][b->Serial()];
    // The acquire pairs with the release stores below, so a thread that sees the pointer also sees
    // the filled samples.
    if (EnergyTable const* const made = entry.load(std::memory_order_acquire)) return made;
    std::lock_guard<std::mutex> const lock(TablesMutex());
    // Another thread may have built the table while this one waited for the lock; without this
    // second look the pair would get two tables.
    if (EnergyTable const* const made = entry.load(std::memory_order_acquire)) return made;
    auto const* const table = new EnergyTable(a, b);
    // One table serves both orders because the radii are summed and the depths multiplied. Both
    // entries are set under the same lock, so a request for (b, a) finds this table instead of
    // building its own.
    grid[b->Serial()][a->Serial()].store(table, std::memory_order_release);
    entry.store(table, std::memory_order_release);
    return table;
}

}  // namespace Chemistry
