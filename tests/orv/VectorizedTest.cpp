/*
 * Checks that a formatted read fills exactly the first n slots and returns the characters it
 * consumed, and that text which is not a number raises a message while the values read before it
 * stay stored.
 */
#include "Vectorized.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VectorizedRead, CountsConsumedCharacters) {
    char const* text = "  1.5 2.5 3.5 4.5";
    struct Case {
        int n;
        unsigned consumed;
    };
    // Blanks count as consumed: three numbers take 2 + 3 + 4 + 4 = 13 characters.
    for (Case const c : {Case{4, 17}, Case{3, 13}, Case{0, 0}, Case{-2, 0}}) {
        double values[4] = {0, 0, 0, 0};
        EXPECT_EQ(orv::Vectorized::Read(text, "%lf", values, c.n), c.consumed) << c.n;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(values[i], i < c.n ? 1.5 + i : 0.0) << i;
    }
}

TEST(VectorizedRead, NonNumberRaisesWithTheUnreadRest) {
    double values[4] = {0, 0, 0, 0};
    try {
        orv::Vectorized::Read("1.0 2.0 x", "%lf", values, 4);
        FAIL();
    } catch (char const* text) {
        // rfind from position 0 matches only at the start, so whatever follows "line" is left
        // open.
        EXPECT_EQ(std::string(text).rfind("\n\nError:  x\nAssertion of \"sscanf( read_buf, frmt_n, "
                                          "src_vec, &n ) == 1\" faild.\nfile \"CmnDef\" line ",
                                          0),
                  0u)
            << text;
    }
    EXPECT_EQ(values[0], 1.0);
    EXPECT_EQ(values[1], 2.0);
    EXPECT_EQ(values[2], 0.0);
}

}  // namespace
