/*
 * Checks the conversions between text and numbers in orv::Numbers, in both directions. The reading
 * tests mostly run a table of texts through one function and compare the exact error text, so
 * rewording a message in the library fails here too; an empty error marks an accepted text. Where
 * the C library defines the wanted answer, strtod and printf supply it at run time and no literals
 * are kept here.
 */
#include "NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using orv::Numbers::Range;

TEST(ReadReal, AcceptsWholeDecimalNumbersOnly) {
    struct Case {
        char const* text;
        double value;  // NAN when refused
        char const* error;
    };
    Case const cases[] = {
        {"2.3", 2.3, ""},
        {"  -4.5e-2\t\r\n", -0.045, ""},
        {"+4", 4, ""},
        {".5", 0.5, ""},
        {"5.", 5, ""},
        {"1e-400", 0, ""},
        // Too small for a double however it is written: it reads as 0.
        {"0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001",
         0, ""},
        {"123e-340", 0, ""},
        {"", NAN, "no number is given"},
        {"   ", NAN, "no number is given"},
        {"abc", NAN, "'abc' is not a number"},
        {"2abc", NAN, "'2abc' is not a number"},
        {"2,3", NAN, "'2,3' is not a number"},
        {"0x10", NAN, "'0x10' is not a number"},
        {"1e", NAN, "'1e' is not a number"},
        {"--1", NAN, "'--1' is not a number"},
        {"1 2", NAN, "'1 2' is not a number"},
        {"nan", NAN, "'nan' is not a number"},
        {"inf", NAN, "'inf' is not a number"},
        {"1e400", NAN, "'1e400' is not a finite number"},
        {"-1e400", NAN, "'-1e400' is not a finite number"},
        {"0.001e312", NAN, "'0.001e312' is not a finite number"},
    };
    for (Case const& c : cases) {
        auto const reading = orv::Numbers::ReadReal(c.text);
        EXPECT_EQ(reading.error, c.error) << c.text;
        // NAN compares unequal to everything, itself included, so the value of a refused row can't
        // be compared; for those rows only the error text counts.
        if (!std::isnan(c.value)) {
            EXPECT_TRUE(reading) << c.text;
            EXPECT_DOUBLE_EQ(reading.value, c.value) << c.text;
        }
    }
}

TEST(ReadReal, RefusesValuesOutsideTheRangeAndSaysWhichIsAccepted) {
    struct Case {
        Range range;
        char const* text;
        char const* error;
    };
    // In the four-value form the flags tell whether the lower and the upper limit belong to the
    // range: {0, 1, false, true} refuses 0 and reads "above 0 and at most 1". -0 passes AtLeast(0)
    // because it compares equal to 0.
    Case const cases[] = {
        {Range::Above(0), "0", "'0' is out of range: the value must be above 0"},
        {Range::Above(0), "0.001", ""},
        {Range::AtLeast(0), "-1", "'-1' is out of range: the value must be at least 0"},
        {Range::AtLeast(0), "-0", ""},
        {Range::Between(0, 1), "1.5", "'1.5' is out of range: the value must be from 0 to 1"},
        {Range::Between(0, 1), "1", ""},
        {Range{0, 1, false, true}, "0", "'0' is out of range: the value must be above 0 and at most 1"},
        {Range{-2.5, 1e6, true, false}, "1e6", "'1e6' is out of range: the value must be at least -2.5 and below 1000000"},
    };
    for (Case const& c : cases) EXPECT_EQ(orv::Numbers::ReadReal(c.text, c.range).error, c.error) << c.text;
    EXPECT_EQ(Range::Any().Text(), "any number");
}

TEST(ReadInteger, DecimalDigitsWithinTheRange) {
    struct Case {
        char const* text;
        long long value;
        char const* error;
    };
    // A leading zero does not select octal, so 010 is 10. 1e2 and 2.0 are refused although their
    // values are whole, since only a sign and digits count. The row of nines is too large for a
    // long long and still has to be reported as out of range, not as a malformed number.
    Case const cases[] = {
        {"010", 10, ""},
        {" +4 ", 4, ""},
        {"-3", -3, ""},
        {"0x10", 0, "'0x10' is not a whole number"},
        {"1e2", 0, "'1e2' is not a whole number"},
        {"2.0", 0, "'2.0' is not a whole number"},
        {"abc", 0, "'abc' is not a whole number"},
        {"101", 0, "'101' is out of range: the value must be from -5 to 100"},
        {"99999999999999999999999", 0, "'99999999999999999999999' is out of range: the value must be from -5 to 100"},
    };
    for (Case const& c : cases) {
        auto const reading = orv::Numbers::ReadInteger(c.text, -5, 100);
        EXPECT_EQ(reading.error, c.error) << c.text;
        // The 0 in the refused rows is a filler; the value is compared only when the reading was
        // accepted.
        if (reading) {
            EXPECT_EQ(reading.value, c.value) << c.text;
        }
    }
}

TEST(ReadReal, LongOrUnprintableTextIsShownShortAndPlain) {
    std::string const long_text(100, '7');
    // The refused text has 101 characters; the message quotes the first 40 and marks the cut with
    // three dots.
    EXPECT_EQ(orv::Numbers::ReadReal(long_text + "x").error, "'" + std::string(40, '7') + "...' is not a number");
    // The literal is in two pieces because a hex escape takes in every hex digit after it: joined,
    // the 2 would become part of the escape and not a character of its own.
    EXPECT_EQ(orv::Numbers::ReadReal("1\x01" "2").error, "'1?2' is not a number");
}

TEST(LeadingReal, ReadsThePrefixAsStrtodDoes) {
    // Beyond a double's range either way, also without an exponent.
    std::string const tiny = "0." + std::string(440, '0') + "513";
    // About 1e400, above the largest double of about 1.8e308, and reached without an exponent.
    std::string const huge = std::string(400, '9') + ".5";
    // The zeros and the exponent have to be weighed together: 5e-441 times 1e100 is 5e-341, still
    // under the smallest double of about 4.9e-324, so the result is 0 despite the large positive
    // exponent.
    std::string const tiny_with_exponent = "0." + std::string(440, '0') + "5e100";
    std::vector<std::string> const texts = {"2.5abc", " -3e2x", "+7",    "abc",   "",    "1e400",        "-1e400",
                                            "1e-400", "+-1",    "2,3",   "inf",   tiny,  "\n\n-" + tiny, huge,
                                            "-" + huge, tiny_with_exponent};
    for (std::string const& text : texts) {
        // The comparison is exact, so an overflow must give an infinity of the right sign. Unlike
        // ReadReal, this function takes "inf", reads 2 from "2,3" and gives 0 for text that starts
        // with no number.
        EXPECT_EQ(orv::Numbers::LeadingReal(text), std::strtod(text.c_str(), nullptr)) << text;
    }
}

// Numbers are written as printf writes them in the "C" locale, whatever the process's
// locale is; the comparison uses the C library only while the "C" locale is in force.
TEST(Fixed, WritesAsPrintfDoesInTheCLocale) {
    // 2.5 and 3.5 are exact ties at 0 decimals, which glibc rounds to the even neighbour, giving 2
    // and 4. -0.0004 at 3 decimals keeps its sign and becomes -0.000.
    double const values[] = {0.0, -0.0, 1.0005, -999.5, 12345.678901, 1e-7, 2.5, 3.5, -0.0004};
    for (double value : values) {
        for (int decimals : {0, 3, 6}) {
            char expected[64];
            std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
            EXPECT_EQ(orv::Numbers::Fixed(value, decimals), expected) << value;
        }
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.6g", value);
        EXPECT_EQ(orv::Numbers::General(value), expected) << value;
    }
}

TEST(PutFixed, WritesOnlyWhatFitsItsField) {
    // Eight characters and the closing null. The calls pass a width of 8, so the null must stay
    // untouched for the string comparisons below to work.
    char field[9] = "########";
    EXPECT_TRUE(orv::Numbers::PutFixed(field, 8, -999.5, 3));
    EXPECT_STREQ(field, "-999.500");
    // A shorter number is set to the right and padded with blanks, which also wipes out what the
    // field held before.
    EXPECT_TRUE(orv::Numbers::PutFixed(field, 8, 1.5, 3));
    EXPECT_STREQ(field, "   1.500");
    std::string const before = field;
    // -1000.000 needs nine characters. Both this refusal and the one for NAN must leave the field
    // exactly as it was.
    EXPECT_FALSE(orv::Numbers::PutFixed(field, 8, -1000.0, 3));
    EXPECT_FALSE(orv::Numbers::PutFixed(field, 8, NAN, 3));
    EXPECT_EQ(field, before);
    // 99999 just fills the five places; 100000 needs six, and so does -10000, because the sign
    // takes a place.
    EXPECT_TRUE(orv::Numbers::PutInteger(field, 5, 99999));
    EXPECT_FALSE(orv::Numbers::PutInteger(field, 5, 100000));
    EXPECT_FALSE(orv::Numbers::PutInteger(field, 5, -10000));
}

}  // namespace
