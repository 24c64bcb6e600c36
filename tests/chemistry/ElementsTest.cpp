/*
 * Checks the lookup of element records by symbol, letters, full name and tag, and some values
 * stored in them. Lookups by text answer an unknown name with the record of tag 0, whereas a tag
 * beyond the table throws. The records are shared, so pointers can be compared and a reset radius
 * is visible everywhere.
 */
#include "Elements.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Chemistry::ElementInfo;

TEST(Elements, SymbolLookupNormalisesCaseAndSkipsLeadingBlanks) {
    for (char const* text : {"fe", "FE", "Fe", "  Fe", "\t fe"})
        EXPECT_EQ(ElementInfo::FromShortName(text)->tag, 26) << "[" << text << "]";
    // Only leading blanks are skipped: "Fe " fails because of its trailing blank, and "Fex"
    // because the whole text must match.
    for (char const* text : {"Fe ", "Xx", "", "Fex"})
        EXPECT_EQ(ElementInfo::FromShortName(text)->tag, 0) << "[" << text << "]";
    EXPECT_EQ(ElementInfo::FromTwoLetters('C', 'L')->tag, 17);
    EXPECT_EQ(ElementInfo::FromOneLetter('s'), ElementInfo::S);
}

// Both spellings of deuterium return the hydrogen record itself, so the isotope cannot be told
// apart afterwards.
TEST(Elements, DeuteriumLeadsToHydrogen) {
    EXPECT_EQ(ElementInfo::FromShortName("D"), ElementInfo::H);
    EXPECT_EQ(ElementInfo::FromFullName("Deuterium"), ElementInfo::H);
    EXPECT_STREQ(ElementInfo::H->symbol, "H");
    EXPECT_STREQ(ElementInfo::H->name, "Hydrogen");
}

TEST(Elements, TagLookupAndItsLimit) {
    EXPECT_STREQ(ElementInfo::FromTag(109)->name, "Meitnerium");
    EXPECT_STREQ(ElementInfo::FromTag(0)->name, "UNDEFINED");
    try {
        // Tag 109 is the last valid one, so 110 is the first to throw.
        ElementInfo::FromTag(110);
        FAIL();
    } catch (char const* error) {
        EXPECT_STREQ(error, "Invalid chemical element's tag");
    }
    EXPECT_STREQ(Chemistry::ElementTag::GetShortName(26), "Fe");
    EXPECT_STREQ(Chemistry::ElementTag::GetFullName(8), "Oxygen");
}

TEST(Elements, FullNames) {
    EXPECT_EQ(ElementInfo::FromFullName("iron")->tag, 26);
    EXPECT_EQ(ElementInfo::FromFullName("IRON")->tag, 26);
    EXPECT_EQ(ElementInfo::FromFullName("Aluminium")->tag, 0);
    EXPECT_EQ(ElementInfo::FromFullName("Rutherfordium")->tag, 106);
    EXPECT_EQ(ElementInfo::FromFullName("Rutherfordiums")->tag, 0);
}

TEST(Elements, RecordValues) {
    // This is -0.05 rounded to float and widened to double, so comparing with -0.05 would fail.
    EXPECT_EQ(ElementInfo::FromShortName("Cl")->wellDepth, -0.05000000074505806);
    EXPECT_EQ(ElementInfo::C->wellDepth, -0.12);
    EXPECT_EQ(ElementInfo::C->defaultRadius, 1.682);
    EXPECT_EQ(ElementInfo::FromTag(0)->defaultRadius, 0.8);
    EXPECT_EQ(ElementInfo::O->mass, 16.0);
    EXPECT_EQ(ElementInfo::P->category, 16);
    EXPECT_EQ(ElementInfo::FromShortName("Fe")->category, 0);
    EXPECT_EQ(ElementInfo::FromShortName("Fe")->mass, 0.0);
    EXPECT_EQ(ElementInfo::S->periodCopy, 3);
}

TEST(Elements, DefaultRadiusCanBeReset) {
    ElementInfo const* gold = ElementInfo::FromShortName("Au");
    double const before = gold->defaultRadius;
    ElementInfo::ResetDefaultRadius(79, 1.25);
    EXPECT_EQ(gold->defaultRadius, 1.25);
    // The record outlives this test, so the old radius is put back. EXPECT_EQ does not stop on
    // failure, so this line still runs.
    ElementInfo::ResetDefaultRadius(79, before);
}

}  // namespace
