/*
 * Checks small text helpers, namely reading a yes or no value, changing case, trimming blanks and
 * ordering C strings, and the ranges of the random number functions. The text cases are fixed
 * pairs of input and result; the random ones can only be tested against their bounds.
 */
#include "Text.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Random.h"

namespace {

TEST(ParseBoolean, NegativeWordsWinOverPositiveOnes) {
    struct Case {
        char const* text;
        bool value;
    };
    // Negative words have to be looked for first: NONE contains ONE as well as NO, and unknown
    // counts as false because of the NO inside it.
    Case const cases[] = {{"on", true},   {"Yes", true},   {"ONE", true},          {"+5", true},
                          {"off", false}, {"no", false},   {"0 (disable)", false}, {"-", false},
                          {"NONE", false}, {"-1", false}, {"unknown", false}};
    for (Case const& c : cases) EXPECT_EQ(orv::ParseBoolean(c.text), c.value) << c.text;
}

TEST(ParseBoolean, UnrecognisedValueNamesItUpperCased) {
    // A bare 1 is refused although +5 is accepted, and so is an empty text.
    for (char const* text : {"1", "", "maybe"}) {
        try {
            orv::ParseBoolean(text);
            FAIL() << text;
        } catch (char const* error) {
            std::string expected = "\n\nError: A boolean value has not been recognized in \"";
            for (char const* c = text; *c; ++c) expected += orv::ToUpper(*c);
            expected += "\"\nfile \"CmnDef\" line ";
            EXPECT_EQ(std::string(error).rfind(expected, 0), 0u) << error;
        }
    }
}

TEST(ToUpperToLower, CopyAndInPlace) {
    char copy[8];
    EXPECT_STREQ(orv::ToUpper("aB1c", copy), "AB1C");
    char text[] = "AbC";
    EXPECT_STREQ(orv::ToLower(text), "abc");
}

TEST(WithoutOuterBlanks, KeepsInnerBlanksAndGivesNothingForBlanks) {
    EXPECT_EQ(orv::WithoutOuterBlanks(" CA "), "CA");
    EXPECT_EQ(orv::WithoutOuterBlanks("OT1"), "OT1");
    EXPECT_EQ(orv::WithoutOuterBlanks(" O T"), "O T");
    EXPECT_EQ(orv::WithoutOuterBlanks("    "), "");
    EXPECT_EQ(orv::WithoutOuterBlanks(""), "");
}

TEST(ZStringLess, OrdersByBytes) {
    std::string const key = "P 1";
    // The keys are pointers, and key.c_str() has another address than the literal, so the lookup
    // works only because the comparison goes by the characters. Upper and lower case stay separate
    // keys.
    std::map<char const*, int, orv::ZStringLess> groups{{"P 1", 1}, {"p 1", 2}};
    EXPECT_EQ(groups.at(key.c_str()), 1);
    EXPECT_EQ(groups.count("P1"), 0u);
}

TEST(Random, FractionsStayInTheUnitInterval) {
    for (int i = 0; i < 10000; ++i) {
        double const r = orv::rnd();
        ASSERT_GE(r, 0.0);
        // Both ends are allowed, so code that uses rnd() must cope with exactly 0 and exactly 1.
        ASSERT_LE(r, 1.0);
    }
    double const u = orv::uniform(-2, -1);
    EXPECT_GE(u, -2.0);
    EXPECT_LE(u, -1.0);
}

}  // namespace
