// Energies as the interaction-graph files print them.
#include "EnergyText.h"

#include <gtest/gtest.h>

namespace {

TEST(EnergyText, NegativeZeroLosesItsSign) {
    struct Case {
        char const* format;
        double value;
        char const* text;
    };
    Case const cases[] = {
        {" %6.3f", -0.0004, "  0.000"}, {" %7.3f", -0.0001, "   0.000"}, {" %7.3f", -12.3456, " -12.346"},
        {" %6.3f", 123.4567, " 123.457"}, {" %6.3f", -0.0005001, " -0.001"}, {" %7.3f", 0.0, "   0.000"},
        {" %6.3f", -100.0, " -100.000"},
    };
    for (Case const& c : cases) EXPECT_EQ(TUPEX::EnergyText(c.format, c.value), c.text) << c.format << " " << c.value;
}

}  // namespace
