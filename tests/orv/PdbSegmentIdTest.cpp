#include "PdbSegmentId.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Crambin's first atom line to column 66, then columns 67-80 as given.
std::string AtomLine(std::string const& from_column_67) {
    return "ATOM      1  N   THR A   1      17.047  14.099   3.625  1.00 13.79" + from_column_67;
}

// Columns 73-76 are a segment id whatever characters they hold; only a partial charge
// written across columns 71-76 is none.
TEST(PdbSegmentId, AnyCharactersButADockingCharge) {
    struct Case {
        std::string columns_67_on;
        std::string segment;
    };
    Case const cases[] = {
        {"      PROA N  ", "PROA"},
        {"      P_A  N  ", "P_A "},
        {"      P-1  N  ", "P-1 "},
        {"      W+1  N  ", "W+1 "},
        {"       PA  N  ", " PA "},
        {"      1234 N  ", "1234"},
        {"      W.1  N  ", "W.1 "},
        {"           N  ", "    "},
        {"      PR", "PR"},
        {"", ""},
        // Docking charges, signed or not, with or without a digit before the point.
        {"     0.520 N  ", ""},
        {"    -0.352 OA ", ""},
        {"    +0.520 N  ", ""},
        {"      .520 N  ", ""},
        {"     -.352 N  ", ""},
        {"    -1.000", ""},
    };
    for (Case const& c : cases) {
        std::string const line = AtomLine(c.columns_67_on);
        EXPECT_EQ(orv::SegmentIdColumns(line), c.segment) << '"' << line << '"';
    }
}

}  // namespace
