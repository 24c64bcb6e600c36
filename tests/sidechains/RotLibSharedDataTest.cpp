/*
 * Loads the shared rotamer library from its text and its binary file and checks that both hold the
 * same records. It then writes the binary one as text to compare with the shared text, and tests
 * lookup and interpolation on its real data. Both files must have been prepared by the build
 * before these tests run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "RotLib.h"
#include "RotLibTestSupport.h"

namespace {

using Chemistry::ResidueType;

// Every bin of every type of the two libraries holds the same records in the same order.
void ExpectSameLibraries(RotamerLibrary const& a, RotamerLibrary const& b) {
    for (int code = 0; code < ResidueType::NumberOfTypes; ++code) {
        ResidueType const type(code, 0);
        ASSERT_EQ(a.NumberOfRotamers(type), b.NumberOfRotamers(type)) << code;
        // A bin number is phi index * 36 + psi index, so 1296 covers the 36 by 36 grid.
        for (int bin = 0; bin < 1296; ++bin) {
            std::int16_t n1 = 0;
            std::int16_t n2 = 0;
            // A cut of -1 switches the probability limit off, so whole bins are compared.
            RotamerInfo const* x = a.GetRotamers(type, BinAngle(bin / 36), BinAngle(bin % 36), &n1, -1);
            RotamerInfo const* y = b.GetRotamers(type, BinAngle(bin / 36), BinAngle(bin % 36), &n2, -1);
            ASSERT_EQ(n1, n2);
            // A type without rotamers gives a null pointer, which memcmp must not receive even for
            // zero bytes.
            if (n1 > 0) {
                ASSERT_EQ(std::memcmp(x, y, n1 * sizeof(RotamerInfo)), 0) << code << " " << bin;
            }
        }
    }
}

TEST(SharedRotamerLibrary, TextAndBinaryFormsAgree) {
    auto const text = OpenSharedLibrary(TUPEX_ROTLIB_TEXT, false);
    auto const binary = OpenSharedLibrary(TUPEX_ROTLIB_BINARY, true);
    EXPECT_EQ(binary->Id(), 20101u);
    EXPECT_STREQ(binary->GenDate(), " 3.2.1+ds-6 2022-11-22");
    int const expected_counts[20] = {80, 36, 18, 3, 108, 54, 36, 9, 9, 79,
                                     27, 18, 2,  3, 3,   36, 18, 3, 0, 0};
    // Only the binary form is counted here; the comparison below carries the counts over to the
    // text form.
    for (int code = 0; code < 20; ++code)
        EXPECT_EQ(binary->NumberOfRotamers(ResidueType(code, 0)), expected_counts[code]) << code;
    ExpectSameLibraries(*text, *binary);
}

// The shared file is written in the library's own layout and order, so the binary
// library written as text gives back its record lines byte for byte.
TEST(SharedRotamerLibrary, BinaryWrittenAsTextGivesTheSharedRecords) {
    auto const binary = OpenSharedLibrary(TUPEX_ROTLIB_BINARY, true);
    TempFile const written;
    binary->WriteAsText(written.path());
    std::string const ours = written.Read();
    std::string const shared = FileText(TUPEX_ROTLIB_TEXT);
    std::string const header = "# Identification code   20101\n# Date   3.2.1+ds-6 2022-11-22\n#\n";
    ASSERT_EQ(ours.compare(0, header.size(), header), 0);
    // The + 1 steps over the newline to the first record, leaving out the shared file's own
    // header, which differs from the one written here.
    std::size_t const first_record = shared.find("\nARG ") + 1;
    ASSERT_EQ(ours.size() - header.size(), shared.size() - first_record);
    EXPECT_TRUE(ours.compare(header.size(), std::string::npos, shared, first_record) == 0);
}

TEST(SharedRotamerLibrary, LeucineInAHelix) {
    auto const library = OpenSharedLibrary(TUPEX_ROTLIB_BINARY, true);
    ResidueType const leu(ResidueType::LEU, 0);
    std::int16_t count = 0;
    RotamerInfo const* const bin = library->GetRotamers(leu, -62.0, -41.0, &count, 0.95);
    // -62 and -41 round to the bin -60, -40. Its first rotamer holds about 0.598, so the second
    // must bring the sum to 0.95.
    ASSERT_EQ(count, 2);
    EXPECT_FLOAT_EQ(bin[0].probability, 0.598099f);
    EXPECT_DOUBLE_EQ(bin[0].Chi(0), -69.4);
    EXPECT_DOUBLE_EQ(bin[0].Chi(1), 172.3);
    EXPECT_TRUE(std::isnan(bin[0].Chi(2)));

    // Interpolated rotamers of every type across the plane sum to 1.
    RotamerInfo out[182];
    // Codes 18 and 19 have no rotamers, as the counts above show, so there is nothing to
    // interpolate.
    for (int code = 0; code < 18; ++code) {
        // 171.1 lies between the bins 170 and -180, so the neighbouring bin is found across the
        // end of the grid.
        for (double phi : {-175.5, -63.2, 57.0, 171.1}) {
            for (double psi : {-178.8, -41.3, 2.5, 128.9}) {
                std::int16_t const n =
                    library->InterpolateRotamers(out, 182, ResidueType(code, 0), phi, psi, -1);
                ASSERT_EQ(n, library->NumberOfRotamers(ResidueType(code, 0)));
                double sum = 0.0;
                for (int k = 0; k < n; ++k) sum += out[k].probability;
                EXPECT_NEAR(sum, 1.0, 1e-5) << code << " " << phi << " " << psi;
            }
        }
    }
}

}  // namespace
