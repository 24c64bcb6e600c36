/*
 * Checks how rotamers are blended between the phi/psi bins around a backbone conformation. The
 * first tests call the blending of single records directly, with hand-made corners and weights.
 * The fixture's tests go through a whole library, where the corners and weights follow from phi
 * and psi, and compare the result with the stored bins. The last tests use a partly filled library
 * and one whose probabilities do not sum to 1. Angles in the records are integers in tenths of a
 * degree, so expected values are in tenths too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "RotLibMemo.h"
#include "RotLibTestSupport.h"

namespace {

using Chemistry::ResidueType;

ResidueType const kVal(ResidueType::VAL, 0);

// The sigma of 80 is 8.0 degrees. Probability, count and sigma are the same in each record made
// here, so a blend has to give them back unchanged.
RotamerInfo Record(int code, std::int16_t chi1, std::int16_t chi2 = 0) {
    RotamerInfo record;
    record.setResidueType(static_cast<std::uint8_t>(code));
    record.setId(1);
    record.probability = 0.5f;
    record.count = 10;
    record.chi[0] = chi1;
    record.chi[1] = chi2;
    record.sigma[0] = 80;
    return record;
}

// The record blended from two corners of equal weight.
RotamerInfo Blend(RotamerInfo const& a, RotamerInfo const& b) {
    // The output's type and Id are inputs as well: InterpolateBPCS compares the corners with them.
    // They are taken from `a`, so a `b` that differs is the corner refused.
    RotamerInfo out;
    out.setResidueType(a.residueType());
    out.setId(a.Id());
    RotamerInfo const* const src[4] = {&a, &b, &a, &b};
    double const w[4] = {0.5, 0.5, 0.0, 0.0};
    RotLibMemo::InterpolateBPCS(out, src, w);
    return out;
}

TEST(RotamerBlend, EveryStoredTenthSurvivesABinCentre) {
    double const w[4] = {1.0, 0.0, 0.0, 0.0};
    // Walks through all 3601 tenths from -180.0 to 180.0 degrees, because rounding on the way
    // through the blend could lose a tenth at just a few of them.
    for (int tenths = -1800; tenths <= 1800; ++tenths) {
        RotamerInfo const source = Record(ResidueType::ARG, static_cast<std::int16_t>(tenths));
        RotamerInfo out;
        out.setResidueType(source.residueType());
        out.setId(source.Id());
        // The corners of weight 0 are null, so the test also requires that they are never read.
        RotamerInfo const* const src[4] = {&source, nullptr, nullptr, nullptr};
        RotLibMemo::InterpolateBPCS(out, src, w);
        // A half turn comes back from the other side.
        int const expected = tenths == 1800 ? -1799 : tenths == -1800 ? 1799 : tenths;
        ASSERT_EQ(out.chi[0], expected) << tenths;
        ASSERT_EQ(out.sigma[0], 80);
        ASSERT_EQ(out.count, 10);
        ASSERT_EQ(out.probability, 0.5f);
    }
}

TEST(RotamerBlend, ChiAnglesAreCircularMeans) {
    // For 170 and -170 degrees a plain average would give 0, the opposite direction; the circular
    // mean lies at the half turn, stored as 179.9. For PHE's chi2, 90 and -90 describe the same
    // ring position, but as directions they would cancel out, so one has to be turned by 180
    // degrees before averaging.
    struct Case {
        int code;
        int chi;
        std::int16_t a;
        std::int16_t b;
        std::int16_t expected;
    } const cases[] = {
        {ResidueType::LEU, 0, 1700, -1700, 1799},
        {ResidueType::LEU, 0, 600, 700, 650},
        // A two-fold symmetric end group is turned by half a turn first.
        {ResidueType::PHE, 1, 900, -900, 899},
    };
    for (Case const& c : cases) {
        RotamerInfo a = Record(c.code, 0);
        RotamerInfo b = Record(c.code, 0);
        a.chi[c.chi] = c.a;
        b.chi[c.chi] = c.b;
        RotamerInfo const out = Blend(a, b);
        EXPECT_EQ(out.chi[c.chi], c.expected) << c.a << " " << c.b;
        EXPECT_FLOAT_EQ(out.probability, 0.5f);
    }
}

TEST(RotamerBlend, CornersMustHoldTheSameRotamer) {
    RotamerInfo const a = Record(ResidueType::LEU, 600);
    RotamerInfo other_id = a;
    other_id.setId(2);
    RotamerInfo other_type = Record(ResidueType::ILE, 600);
    RotamerInfo too_probable = a;
    too_probable.probability = 1.5f;
    struct Case {
        RotamerInfo const* second;
        char const* condition;
    } const cases[] = {{&other_id, "src.Id == rot_info.Id"},
                       {&other_type, "src.residueType == rot_info.residueType"}};
    for (Case const& c : cases) {
        std::string const error = CaughtErrorText([&] { Blend(a, *c.second); });
        EXPECT_NE(error.find("Inconsistency in rotamer library"), std::string::npos);
        EXPECT_NE(error.find(c.condition), std::string::npos);
    }
    // Both corners are the same record, so the identity checks pass and the blend of 0.5 * 1.5 +
    // 0.5 * 1.5 = 1.5 reaches the check on the probability.
    std::string const error = CaughtErrorText([&] { Blend(too_probable, too_probable); });
    EXPECT_NE(error.find("Interpolation of rotamer's probability failed"), std::string::npos);
}

class RotamerInterpolation : public ::testing::Test {
protected:
    std::unique_ptr<RotamerLibrary> library =
        LoadText(FullTypeLines("VAL", {0.5, 0.3, 0.2}) + FullTypeLines("ASN", {0.7, 0.3}));
    // Has room for more than VAL's three rotamers; the tests pass the capacity themselves and can
    // claim less to provoke the overflow error.
    RotamerInfo out[8];
};

TEST_F(RotamerInterpolation, BinCentreGivesThatBin) {
    std::int16_t count = 0;
    RotamerInfo const* const bin = library->GetRotamers(kVal, -60, 130, &count, -1);
    ASSERT_EQ(library->InterpolateRotamers(out, 8, kVal, -60, 130, -1), 3);
    // On a bin centre one corner carries the full weight, so the result must equal the stored
    // record in each byte, not just in its angles.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(std::memcmp(&out[k], &bin[k], sizeof(RotamerInfo)), 0);
}

TEST_F(RotamerInterpolation, BetweenBinsSumsToOneAcrossTheWrap) {
    // phi 175 lies halfway between the bins of 170 and -180.
    ASSERT_EQ(library->InterpolateRotamers(out, 8, kVal, 175, 0, -1), 3);
    // The output carries the angles of the nearest bin, and a tie goes upwards: 175 becomes 180,
    // which is the bin of -180.
    EXPECT_EQ(out[0].Phi(), -180);
    EXPECT_EQ(out[0].Psi(), 0);
    double sum = 0.0;
    for (int k = 0; k < 3; ++k) sum += out[k].probability;
    EXPECT_NEAR(sum, 1.0, 1e-6);
    // Callers can rely on the blended rotamers being sorted by falling probability.
    EXPECT_TRUE(out[0].probability >= out[1].probability && out[1].probability >= out[2].probability);

    std::int16_t count = 0;
    RotamerInfo const* const a = library->GetRotamers(kVal, 170, 0, &count, -1);
    RotamerInfo const* const b = library->GetRotamers(kVal, -180, 0, &count, -1);
    // Recomputes the mean from the two stored bins, converting tenths of a degree to radians. The
    // weights are equal and atan2 ignores a common factor, so they can be left out. The tolerance
    // of 1.0 is one tenth of a degree, the step of the stored value.
    double const x = a[0].chi[0] * 0.1 * M_PI / 180;
    double const y = b[0].chi[0] * 0.1 * M_PI / 180;
    double const mean = std::atan2(std::sin(x) + std::sin(y), std::cos(x) + std::cos(y));
    EXPECT_NEAR(out[0].chi[0], mean * 1800 / M_PI, 1.0);

    // The interpolation's own bin index rounds -5 degrees up to the bin of 0.
    ASSERT_EQ(library->InterpolateRotamers(out, 8, kVal, 20, -5, -1), 3);
    EXPECT_EQ(out[0].Psi(), 0);
}

TEST_F(RotamerInterpolation, ProbabilityCutAndLimits) {
    // The cut works on the running sum of 0.5, 0.3 and 0.2: 1.0 needs all three, 0.75 is reached
    // by 0.5 + 0.3, and 0.3 by the first alone.
    EXPECT_EQ(library->InterpolateRotamers(out, 8, kVal, 33, 47, 1.0), 3);
    EXPECT_EQ(library->InterpolateRotamers(out, 8, kVal, 33, 47, 0.75), 2);
    EXPECT_EQ(library->InterpolateRotamers(out, 8, kVal, 33, 47, 0.3), 1);

    RotamerInfo untouched[2];
    // A marker value: for a type without rotamers the call must return 0 and leave the caller's
    // array as it was.
    untouched[0].count = 77;
    EXPECT_EQ(library->InterpolateRotamers(untouched, 2, ResidueType(ResidueType::LYS, 0), 0, 0, -1), 0);
    EXPECT_EQ(untouched[0].count, 77);

    // The caller's array is too small for the type's three rotamers.
    std::string const error = CaughtErrorText([&] { library->InterpolateRotamers(out, 2, kVal, 0, 0, -1); });
    EXPECT_NE(error.find("Buffer overflow"), std::string::npos);

    EXPECT_NE(CaughtErrorText([&] { library->InterpolateRotamers(out, 8, kVal, NAN, 0, -1); })
                  .find("Backbone angle is undefined"),
              std::string::npos);
}

TEST(RotamerInterpolationOfPartialLibrary, OnlyWeightedCornersAreChecked) {
    // Only the bins (0, 0) and (10, 0) are filled; the corners at psi 10 have weight 0.
    std::string lines;
    // Each bin gets 0.6 and 0.4, which sum to 1, so the blend at phi 5 passes the check on the
    // sum.
    for (int phi : {0, 10})
        lines += RecordLine("VAL", phi, 0, 1, 0, 0.6, 60) + RecordLine("VAL", phi, 0, 2, 0, 0.4, 180);
    auto const library = LoadText(lines);
    RotamerInfo out[2];
    EXPECT_EQ(library->InterpolateRotamers(out, 2, kVal, 5, 0, -1), 2);

}

TEST(RotamerInterpolationOfPartialLibrary, BlendedProbabilitiesMustSumToOne) {
    // Bins that sum to 0.999999, within the text reader's tolerance for three rotamers.
    auto const library = LoadText(FullTypeLines("VAL", {0.5, 0.3, 0.199999}));
    RotamerInfo out[3];
    // A cut nearer to 1 than the bins' sums takes every rotamer, as the nearest bin's cut does.
    EXPECT_EQ(library->InterpolateRotamers(out, 3, kVal, 5, 5, 0.9999995), 3);

    // A binary library whose bin (0, 0) sums to 1.4.
    TempFile const file;
    library->WriteAsBinary(file.path());
    {
        // Mode "r+b" changes bytes in place; opening with "wb" would empty the file first.
        std::FILE* f = std::fopen(file.path(), "r+b");
        ASSERT_NE(f, nullptr);
        float const probability = 0.9f;
        // VAL is the only type with rotamers here, so its first record follows the header
        // directly, and the record begins with its probability. Replacing 0.5 by 0.9 gives 0.9 +
        // 0.3 + 0.199999, printed as 1.4.
        std::fseek(f, 280 + 36288 * 0 + 0, SEEK_SET);
        std::fwrite(&probability, sizeof probability, 1, f);
        std::fclose(f);
    }
    // Opening succeeds because the size is unchanged and 0.9 is a valid probability by itself; the
    // wrong sum comes to light when the bin is interpolated.
    auto const binary = std::unique_ptr<RotamerLibrary>(RotamerLibrary::FromBinaryFile(file.path()));
    std::string const error = CaughtErrorText([&] { binary->InterpolateRotamers(out, 3, kVal, 0, 0, -1); });
    EXPECT_NE(error.find("\" is damaged: the probabilities of the rotamers of VAL at phi "), std::string::npos)
        << error;
    EXPECT_NE(error.find(" sum to 1.4, not 1"), std::string::npos) << error;
}

}  // namespace
