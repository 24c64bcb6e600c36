/*
 * Checks four-character atom names: how raw text is justified, which malformed names are refused
 * and with what message, how names are stored and ordered, and how backbone names and elements are
 * recognised. One helper justifies raw text in place and expects success; the other goes through
 * the throwing constructor and returns its message as a string.
 */
#include "AtomID.h"
#include "Elements.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Chemistry::AtomId;

// Raw keeps the text as given, so the shifting tested here is done by MakeNice. Its true argument
// reports a malformed name by returning false instead of throwing.
std::string Justified(char const (&raw)[5]) {
    AtomId id = AtomId::Raw(raw);
    EXPECT_TRUE(id.MakeNice(true)) << raw;
    return id.Text();
}

std::string ErrorOf(char const* text) {
    try {
        AtomId id(text);
        return "no error, got [" + std::string(id.Text()) + "]";
    } catch (char const* error) {
        return error;
    }
}

TEST(AtomId, NormalisationTable) {
    struct Case {
        char raw[5];
        char expected[5];
    };
    // The first letter must land in the second column, so "   N" becomes " N  ". What no longer
    // fits is dropped: "HG12" gives " HG1", and "12AB" loses its first digit to give "2AB ".
    Case const cases[] = {
        {" CA ", " CA "}, {" N  ", " N  "}, {"1HB ", "1HB "}, {"1HG1", "1HG1"}, {"2HB2", "2HB2"},
        {" H1 ", " H1 "}, {" OXT", " OXT"}, {"CA  ", " CA "}, {"  CA", " CA "}, {"   N", " N  "},
        {"HG12", " HG1"}, {"C1' ", " C1'"}, {"12AB", "2AB "}, {"1AB2", "1AB2"},
    };
    for (Case const& c : cases) EXPECT_EQ(Justified(c.raw), c.expected) << "[" << c.raw << "]";
}

TEST(AtomId, MalformedNamesReportTheFirstFailingCheck) {
    struct Case {
        char const* text;
        char const* message;
    };
    Case const cases[] = {
        {"1A2 ", "Atom's name \"1A2 \" is malformed due to digits"},
        {"1 2A", "Atom's name \"1 2A\" is malformed due to digits"},
        {"    ", "Atom's name \"    \" is malformed due to alphabetical characters"},
        {"1234", "Atom's name \"1234\" is malformed due to alphabetical characters"},
        {"C1A ", "Atom's name \"C1A \" is malformed due to alphabetical characters"},
        {"C A ", "Atom's name \"C A \" is malformed due to alphabetical characters"},
        {"C 1 ", "Atom's name \"C 1 \" is malformed\nfile"},
    };
    for (Case const& c : cases) {
        std::string const error = ErrorOf(c.text);
        // rfind limited to position 0 is a prefix test, so text after the listed message is not
        // compared.
        EXPECT_EQ(error.rfind(std::string("\n\nError: ") + c.message, 0), 0u) << error;
    }
    AtomId silent = AtomId::Raw("1A2 ");
    EXPECT_FALSE(silent.MakeNice(true));
    EXPECT_STREQ(silent.Text(), "1A2 ");
}

TEST(AtomId, AssignmentUpperCasesAndOverwritesOnlyGivenCharacters) {
    EXPECT_EQ(AtomId("ca"), AtomId::CA);
    EXPECT_EQ(AtomId("CA"), AtomId::CA);
    AtomId id = AtomId::CA;
    // Only the first character is replaced: " CA " turns into "OCA ", which is then justified to "
    // OCA".
    id = "O";
    EXPECT_STREQ(id.Text(), " OCA");
}

TEST(AtomId, LayoutIsFourCharactersAndFourZeroBytes) {
    AtomId const id("ca");
    unsigned char bytes[8];
    std::memcpy(bytes, &id, sizeof bytes);
    unsigned char const expected[8] = {0x20, 0x43, 0x41, 0x20, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof bytes));
}

TEST(AtomId, OrderIsTheLittleEndianWord) {
    std::map<AtomId, int> names;
    for (AtomId const& id : {AtomId::CG1, AtomId::CB, AtomId::CA, AtomId::N, AtomId::OXT})
        names[id] = 0;
    std::vector<std::string> order;
    for (auto const& entry : names) order.push_back(entry.first.Text());
    // Byte 3 decides first: every name with a blank there sorts before [ CG1] and [ OXT].
    std::vector<std::string> const expected = {" N  ", " CA ", " CB ", " CG1", " OXT"};
    EXPECT_EQ(order, expected);
    // Byte 3 is the most significant, so the bytes 20 43 41 20 of " CA " read as 0x20414320.
    EXPECT_EQ(AtomId::CA.Word(), 0x20414320u);
}

TEST(AtomId, BackboneNames) {
    for (char const* name : {" OXT", "2HA ", " H3 ", " N  ", "1H  ", "2O  "})
        EXPECT_TRUE(AtomId(name).isAnyOfBackbone()) << name;
    EXPECT_FALSE(AtomId::CB.isAnyOfBackbone());
    EXPECT_FALSE(AtomId(" HB ").isAnyOfBackbone());
}

TEST(AtomId, ElementFromAtomName) {
    using Chemistry::RetrieveElementFromAtomName;
    struct Case {
        char const* name;
        int tag;
    };
    // The column decides the element: " CA " is a carbon, while "CA  " is calcium. Unknown or
    // blank names give tag 0 unless the second argument asks for an exception.
    Case const cases[] = {{" CA ", 6}, {"CA  ", 20}, {"1HB ", 1}, {" SG ", 16}, {"FE  ", 26},
                          {"QZ  ", 0}, {"  ", 0},    {"", 0}};
    for (Case const& c : cases)
        EXPECT_EQ(RetrieveElementFromAtomName(c.name, false)->tag, c.tag) << "[" << c.name << "]";
    try {
        RetrieveElementFromAtomName("QZ  ", true);
        FAIL();
    } catch (char const* error) {
        EXPECT_EQ(std::string(error).rfind(
                      "\n\nError: Unable to retrieve chemical element type from atom name \"QZ  \"", 0),
                  0u);
    }
}

}  // namespace
