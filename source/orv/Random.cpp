#include "Random.h"

#include <cmath>
#include <mutex>
#include <random>

namespace orv {

namespace {

// The generator, guarded for the threads of a client that draw at once. It is seeded when
// first drawn from, so that each run draws different values, and never at start-up: a
// program that links the library keeps its own sequence of rand().
struct Generator {
    std::mutex mutex;
    std::mt19937 engine{static_cast<std::mt19937::result_type>(std::time(nullptr))};
};

Generator& TheGenerator() {
    static Generator generator;
    return generator;
}

}  // namespace

std::uint32_t rnd_value() {
    Generator& generator = TheGenerator();
    std::lock_guard const lock(generator.mutex);
    return static_cast<std::uint32_t>(generator.engine() >> 1);
}

double rnd() {
    constexpr long double kRandMax = 2147483647.0L;
    long double const r1 = rnd_value();
    long double const r2 = rnd_value();
    return static_cast<double>((r1 + r2 / kRandMax) / 2147483648.0L);
}

double uniform(double a, double b) { return a + (b - a) * rnd(); }

std::time_t rnd_init() {
    std::time_t const now = std::time(nullptr);
    Generator& generator = TheGenerator();
    std::lock_guard const lock(generator.mutex);
    generator.engine.seed(static_cast<std::mt19937::result_type>(now));
    return now;
}

bool is_valid(double value) { return std::isfinite(value); }

}  // namespace orv
