// Random fractions from the C library generator, seeded once per run with the calendar
// time, and the finiteness test of a double.
#pragma once

#include <ctime>

namespace orv {

// A random fraction in [0, 1] built from two successive rand() values.
double rnd();
// a + (b - a) * rnd().
double uniform(double a, double b);
// Seeds the generator with the current calendar time in seconds and returns that time.
std::time_t rnd_init();

// True when the value is neither infinite nor NaN.
bool is_valid(double value);

}  // namespace orv
