// The van der Waals energy of two atom types: a steep linear repulsion inside the sum
// of their radii and a shallow attraction well beyond it. Each pair of types is sampled
// once into a table of 100 points over the squared distance and read back linearly.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// x86-64 builds with GCC or Clang carry a second form of the batch table reads for
// processors with AVX2, chosen when the program runs.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TUPEX_AVX2_DISPATCH 1
#endif

namespace Chemistry {

class Substance;

namespace VdW {
// The energy of two types at a squared distance: the function the tables sample.
double InteractionEnergy(Substance const* a, Substance const* b, double squaredDistance);
// The type's radius grown to the reach of the attraction well (x 1.333333333).
double AtomRadius(Substance const* type);
// The repulsion at distance r; 0 from the sum of the radii on.
double RepulsionTerm(Substance const* a, Substance const* b, double r);
// The attraction well at distance r (from the sum of the radii on).
double VdW_Pit(Substance const* a, Substance const* b, double r);
}  // namespace VdW

namespace Classic {
double AtomRadius(Substance const* type);
double RepulsionTerm(Substance const* a, Substance const* b, double r);
// The repulsion alone, on the single-precision root of the squared distance.
double InteractionEnergy(Substance const* a, Substance const* b, double squaredDistance);
}  // namespace Classic

// The sampled energy of one pair of types, shared by (a, b) and (b, a) and kept for
// the life of the process.
class EnergyTable {
public:
    static constexpr int Samples = 100;

    // The table of two types, built on first request.
    static EnergyTable const* Item(Substance const* a, Substance const* b);

    // The energy at a squared distance: 0 from the squared cutoff on, else the line
    // between the two samples around it.
    double Energy(double squaredDistance) const {
        if (!(squaredDistance < squaredCutoff_)) return 0;
        double const u = squaredDistance * inverseStep_;
        // Just below the cutoff u can round up to exactly 100: stay on the last sample.
        int const k = std::min(static_cast<int>(u), Samples - 1);
        Sample const& s = samples_[k];
        return s.energy - (k + 1 - u) * s.difference;
    }

    // The same value as Energy, worked out without a branch on the distance, for loops over
    // many pairs of which an unpredictable share lies beyond the cutoff.
    double EnergyWithoutBranch(double squaredDistance) const {
        double const u = squaredDistance * inverseStep_;
        int const k = static_cast<int>(LastSampleAtMost(u));
        Sample const& s = samples_[k];
        double const inside = s.energy - (k + 1 - u) * s.difference;
        return squaredDistance < squaredCutoff_ ? inside : 0.0;
    }

    // For every point i listed in points (pointCount of them) and every place s below count:
    // adds to sums[i * stride + s] the energy at the squared distance between place s,
    // (x[s], y[s], z[s]), and point i, (px[i], py[i], pz[i]): the value EnergyWithoutBranch
    // gives, the distance summed axis by axis. Many reads of one table run as one loop,
    // four places at a time where the processor has AVX2.
    void AddEnergies(double const* x, double const* y, double const* z, std::size_t count, double const* px,
                     double const* py, double const* pz, std::uint32_t const* points, std::size_t pointCount,
                     double* sums, std::size_t stride) const;

    double SquaredCutoff() const { return squaredCutoff_; }

private:
    EnergyTable(Substance const* a, Substance const* b);

#if defined(TUPEX_AVX2_DISPATCH)
    void AddEnergiesAvx2(double const* x, double const* y, double const* z, std::size_t count, double const* px,
                         double const* py, double const* pz, std::uint32_t const* points, std::size_t pointCount,
                         double* sums, std::size_t stride) const;
#endif

    // min(u, last sample), and the last sample for NaN, as one instruction where the
    // processor has it: a compare and jump here is mispredicted for many pairs.
    static double LastSampleAtMost(double u) {
#if defined(__SSE2__)
        return _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(u), _mm_set_sd(Samples - 1)));
#else
        return u < Samples - 1 ? u : Samples - 1;
#endif
    }

    struct Sample {
        float energy;      // at the squared distance (k + 1) x step
        float difference;  // to the previous sample
    };
    Sample samples_[Samples];
    double inverseStep_;
    double squaredCutoff_;
};

}  // namespace Chemistry
