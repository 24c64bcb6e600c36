/*
 * Expands rotamer library entries into finished records and exercises the small library functions
 * around them. TUPEX::MakeRotamersInfo takes one entry and three switches, writes its records into
 * the caller's array and returns their number; where an angle or a protonation state is left open,
 * the entry's probability is shared among the alternatives. Other tests cover filling single
 * records, atom radii, console redirection and the ban on deleting interfaces directly. The radius
 * and console tests change process-wide settings, so they remember the old values and put them
 * back at the end.
 */
#include "TupexEx.h"

#include "Atoms.h"
#include "CaughtErrorText.h"
#include "ConsoleCapture.h"
#include "Elements.h"
#include "Substance.h"
#include "UndefinedNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <type_traits>
#include <vector>

namespace {

using Chemistry::ResidueType;

// Marks an angle or spread as not given. It never compares equal, not even to itself, so checks on
// it go through isNaN or the raw bits.
float const kNaN = std::numeric_limits<float>::quiet_NaN();

// Builds a library entry from lists of any length up to four; places beyond the end of a list
// become NaN. For example, chi {62} with sigma {9} leaves the second to fourth angles and spreads
// undefined.
TUPEX::RotLibEntry Entry(int code, int variant, float p, std::vector<float> chi,
                         std::vector<float> sigma) {
    TUPEX::RotLibEntry e;
    e.probability = p;
    for (int c = 0; c < 4; ++c) {
        e.chi[c] = c < static_cast<int>(chi.size()) ? chi[c] : kNaN;
        e.variance[c] = c < static_cast<int>(sigma.size()) ? sigma[c] : kNaN;
    }
    e.type =
        TUPEX::ResidueType(static_cast<signed char>(code), static_cast<unsigned char>(variant));
    // Four different bytes, so a partly copied or reordered class would not match.
    e.rotamerClass = 0x01020304;
    return e;
}

// What one output record must hold. A NaN in the angle field stands for a record without any
// side-chain angle.
struct Expected {
    int variant;
    float probability;
    float chi2;  // the angle the expansion decides (hydroxyl, flip), or chi1 when none
};

struct ExpansionCase {
    char const* name;
    TUPEX::RotLibEntry entry;
    // Passed to MakeRotamersInfo in this same order.
    bool enumerate, flips, withHSP;
    // Counted from zero: 1 is the second angle, as for the SER hydroxyl, and 2 the third, as for
    // the TYR hydroxyl.
    int decided;  // index of the decided chi
    std::vector<Expected> records;
};

}  // namespace

TEST(MakeRotamersInfo, ExpandsEntries) {
    int const S = ResidueType::SER, H = ResidueType::HIS, N = ResidueType::ASN,
              Y = ResidueType::TYR;
    // Shares add up to the entry's probability: SER 0.6 gives three times 0.2, and TYR 0.5 gives
    // twice 0.25. Protonated HIS splits 1.0 into 0.34, 0.34 and 0.32, and flipping halves each
    // share. A flip turns the decided angle by 180 degrees, so 90 becomes -90 and -20 becomes 160.
    // A given hydroxyl angle is kept unless enumeration is on. GLY is the exception to the
    // sharing: its 0.3 becomes 1.0, as it has a single record.
    std::vector<ExpansionCase> const cases = {
        {"SER without hydroxyl",
         Entry(S, 0, 0.6f, {62}, {9}),
         false,
         false,
         false,
         1,
         {{0, 0.2f, 180}, {0, 0.2f, -60}, {0, 0.2f, 60}}},
        {"SER with hydroxyl kept",
         Entry(S, 0, 0.6f, {62, 170}, {9}),
         false,
         false,
         false,
         1,
         {{0, 0.6f, 170}}},
        {"SER with hydroxyl enumerated",
         Entry(S, 0, 0.6f, {62, 170}, {9, 4}),
         true,
         false,
         false,
         1,
         {{0, 0.2f, 180}, {0, 0.2f, -60}, {0, 0.2f, 60}}},
        {"TYR without hydroxyl",
         Entry(Y, 0, 0.5f, {-60, 90}, {8, 9}),
         false,
         false,
         false,
         2,
         {{0, 0.25f, 180}, {0, 0.25f, 0}}},
        {"HSE kept", Entry(H, 5, 0.4f, {-60, 90}, {8, 9}), false, false, false, 1, {{5, 0.4f, 90}}},
        {"HIS enumerated",
         Entry(H, 5, 0.4f, {-60, 90}, {8, 9}),
         true,
         false,
         false,
         1,
         {{4, 0.2f, 90}, {5, 0.2f, 90}}},
        {"HIS protonated",
         Entry(H, 0, 1.0f, {-60, 90}, {8, 9}),
         false,
         false,
         true,
         1,
         {{4, 0.34f, 90}, {5, 0.34f, 90}, {8, 0.32f, 90}}},
        {"HIS protonated and flipped",
         Entry(H, 0, 1.0f, {-60, 90}, {8, 9}),
         true,
         true,
         true,
         1,
         {{4, 0.17f, 90},
          {5, 0.17f, 90},
          {8, 0.16f, 90},
          {4, 0.17f, -90},
          {5, 0.17f, -90},
          {8, 0.16f, -90}}},
        {"ASN flipped",
         Entry(N, 0, 0.5f, {-60, -20}, {8, 9}),
         false,
         true,
         false,
         1,
         {{0, 0.25f, -20}, {0, 0.25f, 160}}},
        {"ASN not flipped",
         Entry(N, 0, 0.5f, {-60, -20}, {8, 9}),
         true,
         false,
         false,
         1,
         {{0, 0.5f, -20}}},
        {"GLY", Entry(ResidueType::GLY, 0, 0.3f, {}, {}), true, true, true, 0, {{0, 1.0f, kNaN}}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Six places are needed by the largest case, three HIS protonation states times two flips.
        TUPEX::ResRotInfo out[6];
        unsigned short const n =
            TUPEX::MakeRotamersInfo(out, c.entry, c.enumerate, c.flips, c.withHSP);
        // Stops the row on a wrong count, since the loop below uses n to index the expected
        // records.
        ASSERT_EQ(n, c.records.size());
        for (unsigned short k = 0; k < n; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(out[k].type.Code, c.entry.type.Code);
            EXPECT_EQ(out[k].type.Variant, c.records[k].variant);
            // Shares come from arithmetic in float and are compared with a tolerance; the angles
            // below must match exactly.
            EXPECT_FLOAT_EQ(out[k].probability, c.records[k].probability);
            if (std::isnan(c.records[k].chi2)) {
                EXPECT_TRUE(orv::isNaN(out[k].chi[0]));
                // A record without angles also loses its class, although the entry carried one.
                EXPECT_EQ(out[k].rotamerClass, 0u);
            } else {
                EXPECT_EQ(out[k].chi[c.decided], c.records[k].chi2);
                // The first angle passes through unchanged, whichever later angle the expansion
                // decides.
                EXPECT_EQ(out[k].chi[0], c.entry.chi[0]);
                EXPECT_EQ(out[k].rotamerClass, c.entry.rotamerClass);
            }
        }
    }
}

TEST(MakeRotamersInfo, HydroxylAndPhosphateDefaults) {
    TUPEX::ResRotInfo out[6];
    // The hydroxyl angle 3 is given but its spread is not, so a single record comes out with the
    // default spread 10. The third angle, 4, lies past the last dihedral of SER and is
    // overwritten.
    ASSERT_EQ(TUPEX::MakeRotamersInfo(out, Entry(ResidueType::SER, 0, 0.9f, {62, 3, 4}, {9}), false,
                                      false, false),
              1);
    EXPECT_EQ(out[0].variance[1], 10.0f);
    uint32_t bits;
    // The bits are copied out because a NaN cannot be compared by value, and the exact pattern
    // matters here.
    std::memcpy(&bits, &out[0].chi[2], 4);
    EXPECT_EQ(bits, 0xFFFFFFFFu);  // beyond the hydroxyl dihedral: undefined

    // Phosphoserine: the phosphate dihedral is set to 180 with spread 15.
    ASSERT_EQ(TUPEX::MakeRotamersInfo(out, Entry(ResidueType::SER, 0x10, 0.9f, {62, 3}, {9}), true,
                                      false, false),
              1);
    // The given angle is kept and one record is returned although enumeration is on: with this
    // variant there is no hydroxyl to enumerate.
    EXPECT_EQ(out[0].chi[1], 3.0f);
    EXPECT_EQ(out[0].variance[1], 15.0f);
    EXPECT_EQ(out[0].chi[2], 180.0f);
    EXPECT_EQ(out[0].variance[2], 15.0f);
}

TEST(MakeRotamersInfo, UndefinedAnglesAreRefused) {
    TUPEX::ResRotInfo out[6];
    // No angle is given while both spreads are; the next call has both angles but lacks the second
    // spread, so each message is reached separately.
    std::string const chi = CaughtErrorText([&] {
        TUPEX::MakeRotamersInfo(out, Entry(ResidueType::LEU, 0, 0.9f, {}, {9, 9}), false, false,
                                false);
    });
    // Searching backwards from position 0 finds the text only at the very start, so nothing may
    // precede the message.
    EXPECT_EQ(chi.rfind("\n\nError: Invalid dihedral angle\nfile \"Tupex4_DLL\"", 0), 0u) << chi;
    std::string const sigma = CaughtErrorText([&] {
        TUPEX::MakeRotamersInfo(out, Entry(ResidueType::LEU, 0, 0.9f, {60, 170}, {9}), false, false,
                                false);
    });
    EXPECT_EQ(sigma.rfind("\n\nError: Invalid dihedral angle variance\nfile \"Tupex4_DLL\"", 0), 0u) << sigma;
}

TEST(Tupex4Dll, RecordsAndSymbols) {
    TUPEX::ResRotInfo info;
    float const chi[4] = {1, 2, 3, 4};
    // The probability arrives as a double and is stored as float, which is why the check uses a
    // float literal. A null variance pointer is accepted and leaves the spreads undefined.
    TUPEX::SetRotInfo(&info, 0.123456789, TUPEX::ResidueType(3, 0), chi, nullptr, 7);
    EXPECT_EQ(info.probability, 0.123456789f);
    EXPECT_EQ(info.chi[3], 4.0f);
    uint32_t bits;
    std::memcpy(&bits, &info.variance[2], 4);
    // The usual quiet NaN pattern, different from the all-ones bits that the expansion writes into
    // unused angles.
    EXPECT_EQ(bits, 0x7fc00000u);
    EXPECT_EQ(info.rotamerClass, 7u);
    Chemistry::ResidueType const converted = info.type;
    EXPECT_EQ(converted.Code, 3);

    EXPECT_EQ(ObjectTypeSymbol(1), 'A');
    EXPECT_EQ(ObjectTypeSymbol(2), 'R');
    EXPECT_EQ(ObjectTypeSymbol(4), 'W');
    // 3 gets the fallback sign, not the symbol of 1 or 2.
    EXPECT_EQ(ObjectTypeSymbol(3), '?');

    Chemistry::Atom const atom(Chemistry::Substance::Make(Chemistry::ElementInfo::N, -0.4, 0),
                               {1.5, -2.0, 3.25});
    TUPEX::AtomInfo const a = MakeAtomInfo(atom, " NZ  long name");
    EXPECT_EQ(a.x, 1.5);
    EXPECT_EQ(a.z, 3.25);
    EXPECT_FLOAT_EQ(a.charge, -0.4f);
    EXPECT_EQ(a.element, 7);
    // The name is cut to six characters and still ends with a zero, leading blank included.
    EXPECT_STREQ(a.name, " NZ  l");

    // A null workspace must be accepted without effect.
    TUPEX::DeleteConformationalSpace(nullptr);
}

TEST(Tupex4Dll, AtomRadiusChanges) {
    unsigned char const tin = 50;
    // Kept so that the shared element table can be restored at the end.
    double const builtIn = Chemistry::ElementInfo::FromTag(tin)->defaultRadius;
    {
        ConsoleCapture console;
        // Setting the radius it already has succeeds and does not count as a nonstandard radius.
        EXPECT_TRUE(TUPEX::ResetAtomRadius(tin, builtIn));
        EXPECT_EQ(TUPEX::nonstandard_radii_used, 0);
        EXPECT_FALSE(TUPEX::ResetAtomRadius(200, 1.0));
        // Each of these values is refused, and the built-in radius has to survive all four.
        for (double bad : {std::nan(""), 0.0, -1.0, std::numeric_limits<double>::infinity()})
            EXPECT_FALSE(TUPEX::ResetAtomRadius(tin, bad));
        EXPECT_EQ(Chemistry::ElementInfo::FromTag(tin)->defaultRadius, builtIn);
        EXPECT_EQ(TUPEX::nonstandard_radii_used, 0);
        EXPECT_NE(console.text().find("\nWarning! ResetAtomRadius: the radius 0 of Tin is refused, as an atom radius "
                                      "takes a number above 0 and below 2.54; Tin keeps the radius "),
                  std::string::npos)
            << console.text();
        EXPECT_NE(console.text().find("\nWarning! ResetAtomRadius: there is no element of tag 200 (tags 0 to 109); no "
                                      "radius is changed.\n"),
                  std::string::npos)
            << console.text();
    }
    // An accepted different value changes the shared table and raises the flag for nonstandard
    // radii.
    EXPECT_TRUE(TUPEX::ResetAtomRadius(tin, builtIn + 0.25));
    EXPECT_EQ(Chemistry::ElementInfo::FromTag(tin)->defaultRadius, builtIn + 0.25);
    EXPECT_EQ(TUPEX::nonstandard_radii_used, 1);

    // With changes forbidden even the return to the built-in radius is refused.
    TUPEX::allow_radii_change = 0;
    EXPECT_FALSE(TUPEX::ResetAtomRadius(tin, builtIn));
    EXPECT_EQ(Chemistry::ElementInfo::FromTag(tin)->defaultRadius, builtIn + 0.25);
    // Permission has to come back first, or the reset on the next line would be refused. The flag
    // is then cleared by hand for later tests.
    TUPEX::allow_radii_change = 1;
    TUPEX::ResetAtomRadius(tin, builtIn);
    TUPEX::nonstandard_radii_used = 0;
}

TEST(Tupex4Dll, ConsoleOutputSetup) {
    orv::PrintFunction const print = orv::get_printf_ptr();
    std::ostream* const stream = orv::get_cout_ptr();
    std::ostringstream replacement;
    TUPEX::SetupConsoleOutput(nullptr, &replacement);
    EXPECT_EQ(orv::get_printf_ptr(), print);  // a null function keeps the current one
    EXPECT_EQ(orv::get_cout_ptr(), &replacement);
    // The function travels as void*, hence the cast. The same call puts the old stream back, which
    // must happen before replacement goes out of scope.
    TUPEX::SetupConsoleOutput(reinterpret_cast<void*>(&orv::void_print_func), stream);
    EXPECT_EQ(orv::get_printf_ptr(), &orv::void_print_func);
    EXPECT_EQ(orv::get_cout_ptr(), stream);
    // The stream is already restored, so only the print function remains.
    orv::set_printf_ptr(print);
}

// Only the library's delete functions end a workspace or an object.
TEST(Interfaces, CannotBeDeletedDirectly) {
    // Decided while compiling: the trait is false when the destructor is inaccessible or deleted,
    // so making one public breaks the build here.
    static_assert(!std::is_destructible_v<TUPEX::IConformationalSpace>);
    static_assert(!std::is_destructible_v<TUPEX::IObject>);
    static_assert(!std::is_destructible_v<TUPEX::IAtomsHolder>);
    static_assert(!std::is_destructible_v<TUPEX::IRotameric>);
    static_assert(!std::is_destructible_v<TUPEX::IResidue>);
    static_assert(!std::is_destructible_v<TUPEX::IWater>);
    static_assert(!std::is_destructible_v<TUPEX::IRotamer>);
    static_assert(!std::is_destructible_v<TUPEX::IFrameAtoms>);
    SUCCEED();
}
