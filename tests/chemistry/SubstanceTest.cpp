/*
 * Checks that Substance::Make hands out one shared object for each combination of element, charge
 * and radius, after rounding both numbers to two decimals. Equal types can therefore be compared
 * by pointer, and a type written to a record and read back is the same object again.
 */
#include "CaughtErrorText.h"
#include "Elements.h"
#include "SerializedImage.h"
#include "Substance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Chemistry::ElementInfo;
using Chemistry::Substance;

// Unsigned bytes let the expected values above 0x7F be written in a braced list without a
// narrowing error.
std::vector<unsigned char> Record(Substance const* type) {
    std::vector<char> const image = SerializedImage(*type);
    return {image.begin(), image.end()};
}

Substance* ReadBack(std::vector<unsigned char> const& bytes) {
    auto const* begin = reinterpret_cast<char const*>(bytes.data());
    orv::deserlztn_stream ds(begin, begin + bytes.size());
    return Substance::Deserialize(ds);
}

TEST(Substance, InternsRoundedChargeAndRadius) {
    // A radius of -1 or 0 asks for the element's default, here 1.68 for carbon and further down
    // 1.30 for oxygen.
    Substance* carbon = Substance::Make(ElementInfo::C, 0, -1);
    EXPECT_EQ(carbon->Radius(), 1.68);
    EXPECT_EQ(carbon->Charge(), 0.0);
    EXPECT_EQ(carbon->Element(), ElementInfo::C);
    // 0.004 rounds to 0.00 and 1.6849 to 1.68, so this is the carbon made above and not a new
    // type.
    EXPECT_EQ(Substance::Make(ElementInfo::C, 0.004, 1.6849), carbon);
    EXPECT_EQ(Substance::Get(carbon->Serial()), carbon);

    Substance* oxygen = Substance::Make(ElementInfo::O, -0.55, 0);
    EXPECT_EQ(Substance::Make(ElementInfo::O, -0.549, 1.297), oxygen);
    EXPECT_EQ(oxygen->Radius(), 1.30);
    EXPECT_EQ(oxygen->Charge(), -0.55);
    EXPECT_EQ(Substance::Make(ElementInfo::N, -0.185, 0)->Charge(), -0.18);  // half up

    EXPECT_EQ(Substance::Make(nullptr, 0, 0), nullptr);
}

TEST(Substance, RangeChecks) {
    // The upper bound is exclusive: 2.54 itself is refused.
    for (double radius : {2.54, 2.6}) {
        std::string const error = CaughtErrorText([&] { Substance::Make(ElementInfo::C, 0, radius); });
        EXPECT_EQ(error.rfind("\n\nError: Invalid atom radius\nAssertion of \"0.0 < atom_radius && "
                              "atom_radius < 2.54\" faild.\nfile \"Atoms\"",
                              0),
                  0u)
            << error;
    }
    for (double charge : {16.0, -16.0}) {
        std::string const error = CaughtErrorText([&] { Substance::Make(ElementInfo::C, charge, 0); });
        EXPECT_EQ(error.rfind("\n\nError: Invalid partial charge\nAssertion of \"partial_charge > -16.0 "
                              "&& partial_charge < 16.0\" faild.",
                              0),
                  0u)
            << error;
    }
    EXPECT_EQ(Substance::Make(ElementInfo::S, -15.99, 0)->Charge(), -15.99);
    // The range is checked before rounding: 2.539 passes and is then stored as 2.54, a value that
    // could not be asked for directly.
    EXPECT_EQ(Substance::Make(ElementInfo::S, 0, 2.539)->Radius(), 2.54);
}

TEST(Substance, KeyRecord) {
    Substance* oxygen = Substance::Make(ElementInfo::O, -0.55, 1.30);
    std::vector<unsigned char> const expected = {0xC9, 0xFF, 0x08, 0x82};
    EXPECT_EQ(Record(oxygen), expected);
    // Reading goes through the same table, so the existing object comes back and not a copy.
    EXPECT_EQ(ReadBack(expected), oxygen);

    // A radius that rounds to 0 comes back from a record as the element's default.
    Substance* tiny = Substance::Make(ElementInfo::C, 0, 0.001);
    // 0.001 is above 0, so it does not count as a request for the default and becomes 0.00 only by
    // rounding.
    EXPECT_EQ(tiny->Radius(), 0.0);
    EXPECT_EQ(ReadBack(Record(tiny))->Radius(), 1.68);
}

}  // namespace
