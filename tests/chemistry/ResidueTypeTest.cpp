/*
 * Checks ResidueType, a small value made of an amino acid code and a variant, from its parsing out
 * of names and letters to the tables and chi angle arithmetic that depend on the code. Unknown
 * names give code -1 or an error, depending on a flag, and calls that need a table refuse codes
 * outside 0 to 19. Angle differences are computed chi by chi and stop at the first undefined one,
 * and the return value tells how many were computed. Error texts are compared only by their
 * beginning, since a source line number follows.
 */
#include "CaughtErrorText.h"
#include "aaResType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using Chemistry::AtomId;
using Chemistry::ResidueType;

// Radians in one degree. SubstractChiAngles is given radians in these tests and SquareDistance
// degrees.
constexpr double kDeg = 0.017453292519943295;

TEST(ResidueType, FromNamesAndVariants) {
    struct Case {
        char const* name;
        int code;
        int variant;
        char const* written;
    };
    // Each row holds the input, the expected code and variant, and the name written back. That
    // name need not be the input: HID and HSD are one variant and both come back as HSD, while CYX
    // becomes plain CYS. A trailing blank is ignored, and an unknown name is written as three
    // blanks.
    Case const cases[] = {
        {"HIS", 6, 0, "HIS"},   {"HSD", 6, 4, "HSD"},   {"HID", 6, 4, "HSD"},  {"HIE", 6, 5, "HSE"},
        {"HIP", 6, 8, "HSP"},   {"CYX", 3, 0, "CYS"},   {"SEP", 13, 0x10, "SEP"},
        {"THP", 14, 0x10, "THP"}, {"TYP", 16, 0x10, "TYP"}, {"GLY", 19, 0, "GLY"},
        {"ALA ", 18, 0, "ALA"}, {"MSE", -1, 0, "   "},
        // Protonation states as force fields name them are the amino acids they are.
        {"ASH", 2, 0, "ASP"},   {"GLH", 5, 0, "GLU"},   {"LYN", 9, 0, "LYS"},  {"LSN", 9, 0, "LYS"},
        {"CYM", 3, 0, "CYS"},
        // Only whole names match: neither parts of names nor several names.
        {"AL ", -1, 0, "   "}, {"EU ", -1, 0, "   "}, {"SN ", -1, 0, "   "}, {"LY", -1, 0, "   "},
        {"", -1, 0, "   "},     {"ALA GLY", -1, 0, "   "},
    };
    for (Case const& c : cases) {
        // With false an unknown name yields code -1. The same constructor with true throws, as the
        // MSE check after the loop shows.
        ResidueType const type(c.name, false);
        EXPECT_EQ(type.Code, c.code) << "[" << c.name << "]";
        EXPECT_EQ(type.Variant, c.variant) << "[" << c.name << "]";
        EXPECT_STREQ(type.Name(), c.written) << "[" << c.name << "]";
    }
    // The count is that of serine itself, N, CA, C, O, CB and OG. The phosphate group that makes
    // it SEP is not included.
    EXPECT_EQ(ResidueType("SEP", true).HavyAtomsNumber(), 6);
    std::string const error = CaughtErrorText([] { ResidueType("MSE", true); });
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix and leaves the line number that follows open.
    EXPECT_EQ(error.rfind("\n\nError: MSE is unknoun aminoacid type\n\nfile \"aaResType\" line ", 0), 0u)
        << error;
}

TEST(ResidueType, FromLetters) {
    // Lower case letters are accepted as well.
    EXPECT_EQ(ResidueType::FromLetter('w', false).Code, ResidueType::TRP);
    EXPECT_EQ(ResidueType::FromLetter('G', true).Code, ResidueType::GLY);
    EXPECT_EQ(ResidueType::FromLetter('B', false).Code, -1);
    EXPECT_EQ(ResidueType::FromLetter('\0', false).Code, -1);
    std::string const error = CaughtErrorText([] { ResidueType::FromLetter('B', true); });
    EXPECT_EQ(error.rfind("\n\nError: 'B' is unknoun aminoacid type\nfile", 0), 0u) << error;
    // A byte that does not print is named by its number, so that the text is whole.
    std::string const nul = CaughtErrorText([] { ResidueType::FromLetter('\0', true); });
    EXPECT_EQ(nul.rfind("\n\nError: character 0 is unknoun aminoacid type\nfile", 0), 0u) << nul;
    ResidueType type;
    type = 0;
    std::string letters;
    // Walks the codes from 0 upwards, which ties the order of LettersSequence to the numbering of
    // the codes. The loop must stop at NumberOfTypes, because Letter throws for a code beyond the
    // amino acids.
    for (; type.Code < ResidueType::NumberOfTypes; ++type) letters += type.Letter();
    EXPECT_EQ(letters, ResidueType::LettersSequence);
}

TEST(ResidueType, CountsAndSymmetry) {
    ResidueType const tyr(ResidueType::TYR, 0), ser(ResidueType::SER, 0), his(ResidueType::HIS, 0);
    EXPECT_EQ(tyr.ChiNumber(true), 3);
    EXPECT_EQ(tyr.ChiNumberRLE(), 2);
    EXPECT_EQ(ser.ChiNumber(false), 1);
    // The result is the number of the chi counted from 1, with 0 for none. Tyrosine's hydroxyl is
    // chi 3, but 2 when the flag is set, in line with its ChiNumberRLE of 2.
    EXPECT_EQ(tyr.HydroxylChi(false), 3);
    EXPECT_EQ(tyr.HydroxylChi(true), 2);
    EXPECT_EQ(ser.HydroxylChi(true), 1);
    EXPECT_EQ(his.HydroxylChi(true), 0);
    // The flag decides the case of histidine: it counts as symmetric without it and not with it.
    // Leucine is not symmetric even without the flag.
    EXPECT_TRUE(his.isSymmetric(false));
    EXPECT_FALSE(his.isSymmetric(true));
    EXPECT_FALSE(ResidueType(ResidueType::LEU, 0).isSymmetric(false));
    short count = 0;
    char const* const* names = tyr.MainChainAtomNames(&count);
    // This has to be an ASSERT, since the next lines read entries 3 and 4 of the list and a
    // shorter one would be read past its end.
    ASSERT_EQ(count, 4);
    EXPECT_STREQ(names[3], " HH ");
    EXPECT_EQ(names[4], nullptr);
    // The list ends with a null pointer. Glycine has no entries but still gets a list, holding
    // just that terminator, so callers may read the first element without testing the list itself.
    EXPECT_EQ(ResidueType(ResidueType::GLY, 0).MainChainAtomNames(&count)[0], nullptr);
    EXPECT_EQ(count, 0);
}

TEST(ResidueType, FlippingFactors) {
    ResidueType const gln(ResidueType::GLN, 0), tyr(ResidueType::TYR, 0), ala(ResidueType::ALA, 0);
    // The index counts from 0, so 2 means chi3. A factor of 2 marks a chi that looks the same
    // after half a turn, 1 an ordinary one, and 0 a chi the residue does not have, as for alanine.
    // For glutamine's chi3 the flag decides between 2 and 1.
    EXPECT_EQ(gln.FlippingFactor(2, false), 2);
    EXPECT_EQ(gln.FlippingFactor(2, true), 1);
    EXPECT_EQ(tyr.FlippingFactor(1, true), 2);
    EXPECT_EQ(tyr.FlippingFactor(2, false), 1);
    EXPECT_EQ(ala.FlippingFactor(0, false), 0);
    // No amino acid has a fifth chi: the count does not wrap round to chi1.
    EXPECT_EQ(ResidueType(ResidueType::VAL, 0).FlippingFactor(4, true), 0);
    EXPECT_EQ(tyr.FlippingFactor(5, true), 0);
}

TEST(ResidueType, FlipAtomIds) {
    ResidueType const asp(ResidueType::ASP, 0), asn(ResidueType::ASN, 0), leu(ResidueType::LEU, 0);
    ResidueType const arg(ResidueType::ARG, 0), his(ResidueType::HIS, 0), tyr(ResidueType::TYR, 0);
    // Returns the atom that takes this one's place when the group is turned over, or the same atom
    // if there is no such partner. The carboxylate oxygens of aspartate swap without the flag. In
    // asparagine and histidine the partners are different elements, and they swap only when the
    // flag is set.
    EXPECT_EQ(asp.FlipAtomId(AtomId::OD1, false), AtomId::OD2);
    EXPECT_EQ(asn.FlipAtomId(AtomId::OD1, false), AtomId::OD1);
    EXPECT_EQ(asn.FlipAtomId(AtomId::OD1, true), AtomId::ND2);
    // Leucine's two CD atoms are not treated as such a pair, so even with the flag CD1 stays as it
    // is.
    EXPECT_EQ(leu.FlipAtomId(AtomId::CD1, true), AtomId::CD1);
    EXPECT_EQ(arg.FlipAtomId(AtomId::NH2, false), AtomId::NH1);
    EXPECT_EQ(tyr.FlipAtomId(AtomId::CE2, false), AtomId::CE1);
    EXPECT_EQ(his.FlipAtomId(AtomId::CE1, true), AtomId::NE2);
    EXPECT_EQ(his.FlipAtomId(AtomId::CE1, false), AtomId::CE1);
}

TEST(ResidueType, ChiDifferencesFoldByThePeriod) {
    ResidueType const phe(ResidueType::PHE, 0), lys(ResidueType::LYS, 0);
    double out[4] = {};
    double const a[] = {60 * kDeg, 170 * kDeg};
    double const b[] = {50 * kDeg, -170 * kDeg};
    EXPECT_EQ(phe.SubstractChiAngles(out, a, b, true), 2);
    EXPECT_NEAR(out[0], 10 * kDeg, 1e-12);
    // The plain difference is 170 - (-170) = 340 degrees, which folds to -20.
    EXPECT_NEAR(out[1], -20 * kDeg, 1e-12);

    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const c[] = {10 * kDeg, 20 * kDeg, nan, 40 * kDeg};
    double const d[] = {0, 0, 0, 0};
    // The third angle is undefined, so two are computed. The fourth is well defined on both sides,
    // yet it comes out as NaN too, because nothing after the first undefined chi is computed.
    EXPECT_EQ(lys.SubstractChiAngles(out, c, d, true), 2);
    EXPECT_NEAR(out[1], 20 * kDeg, 1e-12);
    EXPECT_TRUE(std::isnan(out[2]));
    EXPECT_TRUE(std::isnan(out[3]));
}

TEST(ResidueType, WeightedSquareDistance) {
    ResidueType const asp(ResidueType::ASP, 0);
    float distance = 0;
    float const a[] = {60.0f, 170.0f};
    float const b[] = {50.0f, 0.0f};
    EXPECT_EQ(asp.SquareDistance(distance, a, b, true), 2);
    // The differences are 10 and 170 degrees. Aspartate's chi2 repeats every 180 degrees, so 170
    // folds to -10, and with the weights 9 and 8 the sum is 9 * 100 + 8 * 100 = 1700.
    EXPECT_FLOAT_EQ(distance, 1700.0f);

    float const undefined[] = {std::numeric_limits<float>::quiet_NaN(), 0.0f};
    // The first chi is already undefined, so nothing is summed. The distance is still written and
    // replaces the 1700 of the call before.
    EXPECT_EQ(asp.SquareDistance(distance, undefined, b, true), 0);
    EXPECT_EQ(distance, 0.0f);
    EXPECT_EQ(ResidueType(ResidueType::GLY, 0).SquareDistance(distance, a, b, true), 0);
    EXPECT_EQ(distance, 0.0f);
}

// A client that types every residue of a file meets types that are no amino acid: their
// chi counts are 0, and a call that needs the type's table says so, naming the call.
TEST(ResidueType, NoAminoAcidHasNoChisAndIsRefusedByName) {
    // One type comes from a name that is no amino acid, the other from a code above the range.
    // Constructing them raises no error; the refusal comes only from calls that need a table.
    ResidueType const water("HOH", false), beyond(25, 0);
    double const a[] = {0, 0, 0, 0};
    float const af[] = {0, 0, 0, 0};
    double out[4] = {};
    float outFloat[4] = {};
    double distance = 0;
    float distanceFloat = 0;
    for (ResidueType const& type : {water, beyond}) {
        EXPECT_EQ(type.ChiNumber(true), 0);
        EXPECT_EQ(type.ChiNumber(false), 0);
        EXPECT_EQ(type.ChiNumberRLE(), 0);
        struct Case {
            char const* call;
            std::string text;
        };
        // The calls run while this array is being filled, and the loop after it only compares
        // texts. Both the double and the float forms are covered, and they must report the same
        // method name.
        Case const cases[] = {
            {"SubstractChiAngles", CaughtErrorText([&] { type.SubstractChiAngles(out, a, a, true); })},
            {"SubstractChiAngles", CaughtErrorText([&] { type.SubstractChiAngles(outFloat, af, af, false); })},
            {"SquareDistance", CaughtErrorText([&] { type.SquareDistance(distance, a, a, true); })},
            {"SquareDistance", CaughtErrorText([&] { type.SquareDistance(distanceFloat, af, af, true); })},
            {"Letter", CaughtErrorText([&] { type.Letter(); })},
            {"HavyAtomsNumber", CaughtErrorText([&] { type.HavyAtomsNumber(); })},
            {"MainChainAtomNames", CaughtErrorText([&] { type.MainChainAtomNames(nullptr); })},
            {"FlippingFactor", CaughtErrorText([&] { type.FlippingFactor(0, true); })},
        };
        for (Case const& c : cases)
            EXPECT_EQ(c.text.rfind("\n\nError: ResidueType::" + std::string(c.call) + " on residue type " +
                                       std::to_string(type.Code) +
                                       ", which is no amino acid: the call takes one of the 20 amino acids, "
                                       "codes 0 to 19\nfile \"aaResType\" line ",
                                   0),
                      0u)
                << c.text;
    }
    // A refused call leaves its result as it was.
    distance = 5;
    CaughtErrorText([&] { water.SquareDistance(distance, a, a, true); });
    EXPECT_EQ(distance, 5);
}

// Null names and arrays are refused in the interface's words; a type without chis needs no
// arrays.
TEST(ResidueType, NullArgumentsAreRefused) {
    ResidueType const arg(ResidueType::ARG, 0), ala(ResidueType::ALA, 0);
    double const a[] = {0, 0, 0, 0};
    double out[4] = {};
    double distance = 0;
    // The flag false excuses an unknown name but not a null one. Arginine has chis, so its arrays
    // are needed and a null in the output or in either input is refused.
    std::string const texts[] = {
        CaughtErrorText([] { ResidueType(nullptr, false); }),
        CaughtErrorText([&] { arg.SubstractChiAngles(nullptr, a, a, true); }),
        CaughtErrorText([&] { arg.SubstractChiAngles(out, nullptr, a, true); }),
        CaughtErrorText([&] { arg.SquareDistance(distance, a, nullptr, true); }),
    };
    for (std::string const& text : texts)
        EXPECT_EQ(text.rfind("\n\nError: Null pointer argument", 0), 0u) << text;
    // A typed pointer is needed because bare nullptr in all three places could not choose between
    // the double and float forms.
    double* const none = nullptr;
    EXPECT_EQ(ala.SubstractChiAngles(none, none, none, true), 0);
    EXPECT_EQ(ala.SquareDistance(distance, none, none, true), 0);
    EXPECT_EQ(distance, 0);
}

// A difference that taking a turn leaves unchanged holds no angle: it is undefined, as an
// infinite angle is, and the functions stop there instead of folding it for ever. Large
// differences that still hold an angle fold as ordinary ones do.
TEST(ResidueType, HugeAnglesAreUndefined) {
    // Lysine has four chis, so an undefined chi2 leaves one good angle before it and two after it.
    ResidueType const lys(ResidueType::LYS, 0);
    double const inf = std::numeric_limits<double>::infinity();
    struct Case {
        double chi2;
        int computed;
        double expected;  // chi2's difference in degrees, NaN when undefined
    };
    // At 1e21 neighbouring doubles are 131072 apart, so taking away 360 changes nothing and no
    // angle is left. At 20 + 360e9 the spacing is still far below one degree, and 20 can be
    // recovered.
    Case const cases[] = {
        {1e30, 1, NAN}, {-1e30, 1, NAN}, {inf, 1, NAN}, {1e21, 1, NAN}, {-3e38, 1, NAN},
        // Folded turn by turn, and beyond 65536 turns all at once.
        {20 + 360 * 5, 4, 20}, {20 - 360 * 70000, 4, 20}, {20 + 360.0 * 1e9, 4, 20},
    };
    double const zero[] = {0, 0, 0, 0};
    float const zeroFloat[] = {0, 0, 0, 0};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.chi2);
        double const degrees[] = {10, c.chi2, 30, 40};
        double radians[4];
        float radiansFloat[4], degreesFloat[4];
        for (int i = 0; i < 4; ++i) {
            radians[i] = degrees[i] * kDeg;
            radiansFloat[i] = static_cast<float>(radians[i]);
            degreesFloat[i] = static_cast<float>(degrees[i]);
        }
        double out[4];
        float outFloat[4];
        double distance = 0;
        float distanceFloat = 0;
        // Both functions must stop at the same chi, although one works on radians and the other on
        // degrees.
        EXPECT_EQ(lys.SubstractChiAngles(out, radians, zero, true), c.computed);
        EXPECT_EQ(lys.SquareDistance(distance, degrees, zero, true), c.computed);
        EXPECT_NEAR(out[0], 10 * kDeg, 1e-12);
        if (std::isnan(c.expected)) {
            for (int i = 1; i < 4; ++i) EXPECT_TRUE(std::isnan(out[i])) << i;
            // Only chi1 counts: weight 9 times 10 squared. The 30 and 40 degrees after the
            // undefined chi2 are left out even though they are valid.
            EXPECT_EQ(distance, 9 * 100);
        } else {
            // The tolerance is wider than for chi1: at a billion turns the radians are about
            // 6.3e9, where doubles are roughly 1e-6 apart.
            EXPECT_NEAR(out[1], c.expected * kDeg, 1e-5);
            // The four weights are 9, 8, 7 and 6 on the squares of 10, 20, 30 and 40 degrees: 900
            // + 3200 + 6300 + 9600 = 20000.
            EXPECT_NEAR(distance, 9 * 100 + 8 * 400 + 7 * 900 + 6 * 1600, 1e-3);
        }
        // Float holds fewer digits: the large angles that still fold in double may hold no
        // angle in float; either way the call ends.
        signed char const computedFloat = lys.SubstractChiAngles(outFloat, radiansFloat, zeroFloat, true);
        // No fixed count is expected here, only agreement between the two functions. After a
        // billion turns floats in degrees are 32768 apart, so that case is undefined in float but
        // gives 20 in double.
        EXPECT_EQ(lys.SquareDistance(distanceFloat, degreesFloat, zeroFloat, true), computedFloat);
        if (std::isnan(c.expected)) {
            EXPECT_EQ(computedFloat, 1);
        }
    }
}

}  // namespace
