// Energies as the interaction-graph files print them.
#include "EnergyText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// The value is rounded to three decimals before the sign is settled: -0.0004 becomes zero and
// prints without a minus, while -0.0005001 lies just past the half and keeps it as -0.001. The
// width is only a minimum, so -100.0 at width 6 still prints all eight characters.
TEST(EnergyText, NegativeZeroLosesItsSign) {
    struct Case {
        int width;
        double value;
        char const* text;
    };
    Case const cases[] = {
        {6, -0.0004, " 0.000"}, {7, -0.0001, "  0.000"}, {7, -12.3456, "-12.346"},
        {6, 123.4567, "123.457"}, {6, -0.0005001, "-0.001"}, {7, 0.0, "  0.000"},
        {6, -100.0, "-100.000"},
    };
    for (Case const& c : cases) EXPECT_EQ(TUPEX::EnergyText(c.value, c.width, 3), c.text) << c.width << " " << c.value;
}

// A client in a comma-decimal locale gets the same text.
TEST(EnergyText, SameInEveryLocale) {
    char const* const previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string that the query returned.
    std::string const saved = previous != nullptr ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed";
    std::string const text = TUPEX::EnergyText(-12.3456, 7, 3);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text, "-12.346");
}

}  // namespace
