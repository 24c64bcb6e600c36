// The sum of scaled exponentials behind the pair free energies: its value against a
// long-double reference, the terms it leaves out, and one result on every processor.
#include "ScaledExpSum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using Chemistry::ScaledExpSum;

TEST(ScaledExpSum, MatchesTheExactSumForEveryCountAndLeavesOutOnlyNegligibleTerms) {
    std::mt19937_64 random(7);
    // Energies as the pair loop sees them: near the minimum, and clashes far above it.
    std::uniform_real_distribution<double> energy(-5.0, 60.0);
    double const k = -1.0 / 0.6;
    for (std::size_t const count : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 31u, 100u, 1003u}) {
        SCOPED_TRACE(count);
        std::vector<double> values(count);
        for (double& v : values) v = energy(random);
        long double maximum = -1e300L;
        for (double const v : values) maximum = std::max<long double>(maximum, k * v);
        long double exact = 0.0L;
        for (double const v : values)
            if (k * v - maximum >= ScaledExpSum::kNegligible) exact += std::exp(static_cast<long double>(k * v) - maximum);

        ScaledExpSum const sum = ScaledExpSum::Of(values.data(), count, k);
        EXPECT_EQ(sum.maximum, static_cast<double>(maximum));
        EXPECT_NEAR(sum.sum, static_cast<double>(exact), 4e-16 * static_cast<double>(exact));
        // The portable form gives the same bits, whatever the processor chose.
        ScaledExpSum const portable = ScaledExpSum::OfPortable(values.data(), count, k);
        EXPECT_EQ(portable.maximum, sum.maximum);
        EXPECT_EQ(portable.sum, sum.sum);
    }
}

TEST(ScaledExpSum, EdgesOfTheRange) {
    struct Case {
        std::vector<double> values;
        double maximum;
        double sum;
    };
    Case const cases[] = {
        {{}, -1e300, 0.0},                                // no values: the empty sum
        {{2.5}, -2.5, 1.0},                               // the largest value's own term is exactly 1
        {{0.0, 37.5}, -0.0, 1.0 + std::exp(-37.5)},       // the last term kept
        {{0.0, 37.6, 1e6, 3.0}, -0.0, 1.0 + std::exp(-3.0)},  // terms under exp(-37.5) left out
        {{1.0, 1.0, 1.0, 1.0, 1.0}, -1.0, 5.0},           // equal values, a partial group of four
    };
    for (Case const& c : cases) {
        for (auto const of : {&ScaledExpSum::Of, &ScaledExpSum::OfPortable}) {
            ScaledExpSum const sum = of(c.values.data(), c.values.size(), -1.0);
            EXPECT_EQ(sum.maximum, c.maximum) << c.values.size() << " values";
            EXPECT_NEAR(sum.sum, c.sum, 2e-16 * c.sum) << c.values.size() << " values";
        }
    }
}

}  // namespace
