// The sum of exp(k v - m) over an array of values v, where m is the largest k v: the core of
// the log-sum-exp by which free energies average a side chain's conformations against all
// conformations of another. Terms under exp(-37.5) are left out: each lies below half the
// last place of a sum that is at least 1 (the largest value's own term). exp is worked out
// here, four values at a time where the processor has AVX2, by the same operations on every
// path, so that the sum has the same bits on any processor and with any number of threads;
// each term is within about one unit in the last place of the exact exponential.
#pragma once

#include <cstddef>

namespace Chemistry {

struct ScaledExpSum {
    double maximum = -1e300;  // m; -1e300 for no values
    double sum = 0.0;

    // The sum over count values (none gives the empty sum above).
    static ScaledExpSum Of(double const* values, std::size_t count, double k);
    // The same sum, bit for bit, without processor-specific instructions: what Of gives on
    // processors without AVX2.
    static ScaledExpSum OfPortable(double const* values, std::size_t count, double k);

    static constexpr double kNegligible = -37.5;  // exp(-37.5) = 5.2e-17
};

}  // namespace Chemistry
