// Random fractions from a generator of the library's own, seeded with the calendar time
// when it is first drawn from, and the finiteness test of a double. The C library's
// generator (rand, srand) is left to the program the library is part of.
#pragma once

#include <cstdint>
#include <ctime>

namespace orv {

// A random value from 0 to 2147483647 (2^31 - 1).
std::uint32_t rnd_value();
// A random fraction in [0, 1] built from two successive rnd_value() values.
double rnd();
// a + (b - a) * rnd().
double uniform(double a, double b);
// Seeds the generator with the current calendar time in seconds and returns that time.
std::time_t rnd_init();

// True when the value is neither infinite nor NaN.
bool is_valid(double value);

}  // namespace orv
