// Domain joining: placement of the appended domain, renumbering, rounding and
// the rotation used to place a point.
#include "DomainJoining.h"
#include "QovaTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qova;
using namespace qova_test;

namespace {

// Ends the record with a newline, so calls can be joined with + into a whole model text, with TER,
// REMARK or END lines added where a test needs them.
std::string ca(int serial, int number, float x, float y, float z)
{
    return atom_line(serial, "CA", "GLY", number, x, y, z) + "\n";
}

// Each run rewrites the same three files and replaces printed, so a test reads the captured output
// after the run it belongs to.
struct Joined {
    ScratchDir dir;
    std::string printed;

    std::vector<std::string> run(const std::string& one, const std::string& two)
    {
        write_file(dir / "one.pdb", one);
        write_file(dir / "two.pdb", two);
        testing::internal::CaptureStdout();
        combine2models().combine2model(dir.path(), "T1", dir / "one.pdb", dir / "two.pdb", dir / "out.pdb", "");
        printed = testing::internal::GetCapturedStdout();
        return lines_of(dir / "out.pdb");
    }
};

}  // namespace

TEST(QovaJoining, WellPlacedDomainIsOnlyRenumberedAndRounded)
{
    Joined j;
    // Model one ends at x = 3.8 and model two starts at 7.6, a bond of 3.8 between the limits 3.5
    // and 4.5, so the domain stays in place. Serial 10 and residue 20 become 3 and 3, y = 0.00049
    // is written as 0.000 and z = 1.23456 as 1.235.
    const auto lines = j.run(ca(1, 1, 0, 0, 0) + ca(2, 2, 3.8f, 0, 0) + "TER\n",
                             "REMARK x\n" + ca(10, 20, 7.6f, 0.00049f, 0) + ca(11, 21, 11.4f, 0, 1.23456f) + "END\n");
    // Four lines are the four atoms alone: TER, REMARK and END are not carried into the joined
    // model.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "ATOM      3  CA  GLY     3       7.600   0.000   0.000  1.00  0.00");
    EXPECT_EQ(lines[3], "ATOM      4  CA  GLY     4      11.400   0.000   1.235  1.00  0.00");
    EXPECT_EQ(j.printed.find("pC.x: "), std::string::npos);
}

TEST(QovaJoining, BondOfExactlyThreeAndAHalfOrFourAndAHalfIsMoved)
{
    // Both limits are exact as floats and in three decimals, so the test hits the boundary itself:
    // a bond must lie strictly between them to be kept.
    for (const float bond : {3.5f, 4.5f}) {
        Joined j;
        const auto lines = j.run(ca(1, 1, 0, 0, 0), ca(1, 1, bond, 0, 0) + ca(2, 2, bond + 3.8f, 0, 0));
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_NE(j.printed.find("pC.x: "), std::string::npos) << bond;
        // Positions are read back from three-decimal text. Each coordinate may be off by 0.0005,
        // so a distance may be off by about 0.0017, within the 0.002 allowed below.
        const float d = distance(atom_position(lines[0]), atom_position(lines[1]));
        EXPECT_GT(d, 3.5f) << bond;
        EXPECT_LT(d, 4.5f) << bond;
        // The domain moves as a rigid body.
        EXPECT_NEAR(distance(atom_position(lines[1]), atom_position(lines[2])), 3.8f, 0.002f);
    }
}

TEST(QovaJoining, ClashingDomainIsTurnedAway)
{
    // Model two is far away; placed beside the end of model one, its second atom
    // would land on a C-alpha of model one unless it is turned.
    Joined j;
    std::string one;
    for (int i = 0; i < 6; ++i)
        one += ca(i + 1, i + 1, 3.8f * i, 0, 0);
    // Model one ends at x = 19, so the first atom here is 11 away and the domain has to be moved
    // before its clashes matter.
    const std::string two = ca(1, 1, 30, 0, 0) + ca(2, 2, 30, 3.4f, 0.5f) + ca(3, 3, 30, 7.2f, 0.5f);
    const auto lines = j.run(one, two);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_NE(j.printed.find("Accept!!!!!!"), std::string::npos) << j.printed;
    std::vector<Position> fixed;
    std::vector<ModelAtom> moved;
    for (std::size_t i = 0; i < 6; ++i)
        fixed.push_back(atom_position(lines[i]));
    for (std::size_t i = 6; i < 9; ++i)
        moved.push_back({atom_position(lines[i]), "CA"});
    // Only pairs within 2.0 are ruled out; contacts between 2.0 and 3.5 may remain.
    EXPECT_EQ(count_contacts(FixedAlphas(fixed), moved).severe, 0);
    const float bond = distance(fixed.back(), moved.front().position);
    EXPECT_GT(bond, 3.5f);
    EXPECT_LT(bond, 4.5f);
}

// The contacts are counted through the cells of the fixed C-alphas: on two real chains
// laid over each other at several offsets, the counts of the all-pairs scan, at its
// limits (2.0 and 3.5 included) and without the atoms that are not C-alphas.
TEST(QovaJoining, ContactsThroughCellsAreThoseOfAllPairs)
{
    std::vector<Position> fixed;
    for (const auto& [x, y, z] : dev_alpha_carbons("2ISK", 'A'))
        fixed.push_back({x, y, z});
    const auto chain_b = dev_alpha_carbons("2ISK", 'B');
    ASSERT_GT(fixed.size(), 200u);
    ASSERT_FALSE(chain_b.empty());
    const FixedAlphas cells(fixed);
    for (const float offset : {0.0f, 1.3f, 4.0f, 12.5f, 40.0f}) {
        std::vector<ModelAtom> moving;
        // The shift goes along x and against y, so an offset of 40 moves the chain by about 56.6.
        // Every fifth atom, from index 0, is named N and must not be counted.
        for (std::size_t i = 0; i < chain_b.size(); ++i)
            moving.push_back({{chain_b[i][0] + offset, chain_b[i][1] - offset, chain_b[i][2]}, i % 5 ? "CA" : "N "});
        // Atoms at 2.0 and 3.5 (as floats give them) from fixed ones.
        moving.push_back({{fixed[9].x + 2.0f, fixed[9].y, fixed[9].z}, "CA"});
        moving.push_back({{fixed[30].x, fixed[30].y - 3.5f, fixed[30].z}, "CA"});
        ContactCounts expected;
        for (const auto& a : fixed)
            for (const auto& b : moving)
                if (b.name == "CA") {
                    // A severe pair counts as a clash too: a distance of 1.5 raises both counts,
                    // 3.0 only the clashes.
                    expected.severe += distance(a, b.position) <= 2.0f;
                    expected.clashes += distance(a, b.position) <= 3.5f;
                }
        const ContactCounts counts = count_contacts(cells, moving);
        EXPECT_EQ(counts.severe, expected.severe) << offset;
        EXPECT_EQ(counts.clashes, expected.clashes) << offset;
        // The atom set 2.0 from fixed[9] does not move with the offset, so at least one clash is
        // expected even when the chains are far apart.
        EXPECT_GT(expected.clashes, 0) << offset;
    }
}

TEST(QovaJoining, SingleDomainIsACopyAndMissingDomainFails)
{
    ScratchDir dir;
    std::filesystem::create_directories(dir / "1");
    std::filesystem::create_directories(dir / "2");
    const std::string model = ca(1, 1, 0, 0, 0) + "TER\n";
    write_file(dir / "1/d1.pdb", model);
    testing::internal::CaptureStdout();
    EXPECT_EQ(combine_domains().combine_domain(dir.path(), "T1", dir / "T1_complete.pdb", "", 1), 1);
    EXPECT_EQ(read_file(dir / "T1_complete.pdb"), model);
    // Folder 2 exists but holds no d2.pdb, so asking for two domains must return 0.
    EXPECT_EQ(combine_domains().combine_domain(dir.path(), "T1", dir / "T1_complete.pdb", "", 2), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("cannot open the model two"), std::string::npos);
}

TEST(QovaJoining, RotationAboutAnAxisOfAnyLength)
{
    PointRotation r;
    // The axis has length 2. In the usual axis-angle formula, y would come out as 2 instead of 1
    // if that length were not divided out.
    r.setUpRotationMatrix(90.0f, 0.0f, 0.0f, 2.0f);
    r.inputMatrix[0] = 1.0f;
    r.inputMatrix[1] = 0.0f;
    r.inputMatrix[2] = 0.0f;
    // The fourth value is the homogeneous coordinate, which a pure rotation must return as 1.
    r.inputMatrix[3] = 1.0f;
    r.multiplyMatrix();
    EXPECT_NEAR(r.outputMatrix[0], 0.0f, 1e-6);
    EXPECT_NEAR(r.outputMatrix[1], 1.0f, 1e-6);
    EXPECT_NEAR(r.outputMatrix[2], 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(r.outputMatrix[3], 1.0f);
}
