/*
 * Checks the form of ComputeCrystalSymmetryOperators that takes a whole pdbData, using one real
 * structure whose records the tests alter in memory. The expected movements come from the form
 * that takes a group name and a scale matrix, so a test can tell which matrix the pdbData form
 * worked with. Console output is captured by swapping the library's print function for
 * CapturePrint, which appends to the shared variable printed; PrintedBy clears that variable
 * before a call and returns a copy after it. The last test damages one record at a time and
 * compares the start of the error text.
 */
#include "CrystalCell.h"
#include "CrystalSymOps.h"
#include "pdbIO.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CaughtErrorText.h"
#include "CmnDef.h"

namespace {

using orv::Math::Matrix3x3;

std::string const kCrambin = std::string(TUPEX_SHARED_DIR) + "/data/bench/dev/1CRN.pdb";

// Console output of one call, with the colour in force when each piece was printed.
struct Printed {
    std::string text;
    std::vector<std::uint16_t> colours;
};
Printed printed;
// Has to keep the printf-like signature that set_printf_ptr takes. Text beyond 999 characters in
// one call is cut by vsnprintf, while the returned count is that of the uncut text.
int CapturePrint(char const* format, ...) {
    char buffer[1000];
    va_list args;
    va_start(args, format);
    int const n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    printed.text += buffer;
    printed.colours.push_back(orv::Color::Current());
    return n;
}

// The action has to catch its own errors: the previous print function is put back only after the
// action returns normally.
Printed PrintedBy(auto&& action) {
    orv::PrintFunction const previous = orv::get_printf_ptr();
    orv::set_printf_ptr(&CapturePrint);
    printed = {};
    action();
    orv::set_printf_ptr(previous);
    return printed;
}

Matrix3x3 FileScale(Chemistry::pdbData const& pdb) {
    Matrix3x3 m;
    for (unsigned row = 0; row < 3; ++row)
        for (unsigned column = 0; column < 3; ++column) m(row, column) = pdb.crystal_info.scale[row].s[column];
    return m;
}

void SetFileScale(Chemistry::pdbData& pdb, Matrix3x3 const& m) {
    for (unsigned row = 0; row < 3; ++row)
        for (unsigned column = 0; column < 3; ++column) pdb.crystal_info.scale[row].s[column] = m(row, column);
}

Chemistry::CrystalSymmetryOperators FromGroupName(Chemistry::pdbData const& pdb, Matrix3x3 const& scale) {
    Chemistry::CrystalSymmetryOperators operators;
    Chemistry::ComputeCrystalSymmetryOperators(operators, pdb.crystal_info.cryst.group, scale,
                                               Chemistry::CarbonCenter(pdb), 0.0003, 0.0002);
    return operators;
}

// std::equal reads b as far as a reaches, so the sizes are compared first. Two movements count as
// equal when neither sorts before the other, which leaves the tag and the shift out of the
// comparison.
bool SameMovements(Chemistry::CrystalSymmetryOperators const& a, Chemistry::CrystalSymmetryOperators const& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto const& x, auto const& y) {
               return !(x < y) && !(y < x);
           });
}

TEST(CrystalClosurePdb, ScaleMatrixIsCheckedAgainstTheCell) {
    Chemistry::pdbData pdb(kCrambin.c_str());
    ASSERT_STREQ(pdb.crystal_info.cryst.group, "P 1 21 1");
    Matrix3x3 const recomputed = Chemistry::ComputeScaleMatrix(pdb.crystal_info.cryst);

    struct Case {
        // Added to element (0, 0) of the recomputed matrix, which is 1 / 40.96 = 0.0244141 for
        // this cell. A deviation of 2.5e-4 gives a warning and keeps the file's matrix, 1e-5
        // switches to the recomputed one with a notice, and 1e-9 or 0 passes silently with the
        // file's matrix.
        double deviation;
        bool uses_file_matrix;
        char const* output_start;
    };
    Case const cases[] = {
        {2.5e-4, true, "\nWarning: Scale matrix is inaccurate: deviation from CRYST1 record = 0.00025\n"
                       "\nIn PDB file -> [   0.0247  -0.0000 "},
        {1e-5, false, "\nScale matrix was recomputed from CRYST1 record\n\nIn PDB file -> 0.001 x [  "
                      "24.4241  -0.0000 "},
        {1e-9, true, ""},
        {0, true, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.deviation);
        Matrix3x3 file_matrix = recomputed;
        file_matrix(0, 0) += c.deviation;
        SetFileScale(pdb, file_matrix);
        Chemistry::CrystalSymmetryOperators operators;
        int added = 0;
        Printed const out = PrintedBy(
            [&] { added = Chemistry::ComputeCrystalSymmetryOperators(operators, pdb, 0.0003, 0.0002); });
        // 26 lattice neighbours of the identity (3 x 3 x 3 shifts without the zero one) plus 27
        // shifts of the group's one other operator.
        EXPECT_EQ(added, 53);
        EXPECT_TRUE(out.text.starts_with(c.output_start)) << out.text;
        if (c.deviation == 2.5e-4) {
            EXPECT_NE(out.text.find("\nRecomputed  -> [ "), std::string::npos);
            for (std::uint16_t colour : out.colours) EXPECT_EQ(colour, 159);
        }
        if (c.deviation == 1e-5) {
            EXPECT_NE(out.text.find("\nRecomputed  -> 0.001 x [  24.4141 "), std::string::npos);
        }
        EXPECT_TRUE(SameMovements(operators, FromGroupName(pdb, c.uses_file_matrix ? file_matrix : recomputed)));
    }
}

TEST(CrystalClosurePdb, ExactScaleAgreesWithTheGroupNameForm) {
    Chemistry::pdbData pdb(kCrambin.c_str());
    SetFileScale(pdb, Chemistry::ComputeScaleMatrix(pdb.crystal_info.cryst));
    Chemistry::CrystalSymmetryOperators operators;
    EXPECT_EQ(Chemistry::ComputeCrystalSymmetryOperators(operators, pdb, 0.0003, 0.0002), 53);
    EXPECT_TRUE(SameMovements(operators, FromGroupName(pdb, FileScale(pdb))));
}

TEST(CrystalClosurePdb, IncompleteCrystalRecordsRaiseErrorTexts) {
    struct Case {
        char const* name;
        void (*damage)(Chemistry::pdbData&);
        char const* message;
    };
    // Scale rows are counted up to the first bad one: with only the second row cleared, the text
    // says 1 row. The 14 characters of the long group name are copied without a terminating zero,
    // and the text still has to quote exactly those.
    Case const cases[] = {
        {"no CRYST1", [](Chemistry::pdbData& pdb) { pdb.crystal_info.cryst.group[0] = 0; },
         "\n\nError: CRYST1 record is missing\nfile \""},
        {"group filling its field",
         [](Chemistry::pdbData& pdb) { std::memcpy(pdb.crystal_info.cryst.group, "P 21 21 21 xyz", 14); },
         "\n\nError: \"P 21 21 21 xyz\" is unknown crystal symmetry group\n"},
        {"no SCALE2", [](Chemistry::pdbData& pdb) { pdb.crystal_info.scale[1] = {}; },
         "\n\nError: Missing scale matrix: 1 rows present\nfile \""},
        {"malformed SCALE1", [](Chemistry::pdbData& pdb) { pdb.crystal_info.scale[0].n = 255; },
         "\n\nError: Missing scale matrix: 0 rows present\n"},
        {"singular SCALE", [](Chemistry::pdbData& pdb) { SetFileScale(pdb, Matrix3x3{}); },
         "\n\nError: Singular scale matrix"},
        {"zero cell edge", [](Chemistry::pdbData& pdb) { pdb.crystal_info.cryst.b = 0; },
         "\n\nError: Invalid crystal cell edges: a = 40.96, b = 0, c = 22.52"},
        {"no carbon atom",
         [](Chemistry::pdbData& pdb) {
             // The second character of the atom name marks the element, so no atom is left to
             // average for the centre.
             for (auto* atom : pdb.records) atom->name[1] = 'N';
         },
         "\n\nError: No carbon atoms to find the centre of the molecule"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Loaded afresh for each case, so that one case's damage does not reach the next.
        Chemistry::pdbData pdb(kCrambin.c_str());
        c.damage(pdb);
        Chemistry::CrystalSymmetryOperators operators;
        std::string text;
        // CaughtErrorText sits inside the action, so the error does not pass through PrintedBy and
        // the print function is restored.
        PrintedBy([&] {
            text = CaughtErrorText([&] { Chemistry::ComputeCrystalSymmetryOperators(operators, pdb, 0.0003, 0.0002); });
        });
        EXPECT_TRUE(text.starts_with(c.message)) << text;
        EXPECT_NE(text.find("\nfile \"CrystalSymOps\" line "), std::string::npos);
        EXPECT_EQ(text.find("Assertion of"), std::string::npos) << text;
        EXPECT_TRUE(operators.empty());
    }
}

}  // namespace
