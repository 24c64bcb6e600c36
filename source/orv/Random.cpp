#include "Random.h"

#include <cmath>
#include <cstdlib>

namespace orv {

double rnd() {
    constexpr long double kRandMax = 2147483647.0L;
    long double const r1 = std::rand();
    long double const r2 = std::rand();
    return static_cast<double>((r1 + r2 / kRandMax) / 2147483648.0L);
}

double uniform(double a, double b) { return a + (b - a) * rnd(); }

std::time_t rnd_init() {
    std::time_t const now = std::time(nullptr);
    std::srand(static_cast<unsigned>(now));
    return now;
}

bool is_valid(double value) { return std::isfinite(value); }

namespace {
// Each run draws different values.
[[maybe_unused]] std::time_t const startup_seed = rnd_init();
}  // namespace

}  // namespace orv
