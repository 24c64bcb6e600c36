// Model repair: the pass criteria at their limits, the moves that close breaks
// and open clashes, and the rewritten model file.
#include "ModelRepair.h"
#include "QovaTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qova;
using namespace qova_test;

namespace {

// C-alpha atoms along x, residue i + 1 at the given offset after residue i.
std::vector<point3> chain(const std::vector<float>& steps)
{
    std::vector<point3> atoms{{0, 0, 0, 1}};
    for (const float step : steps)
        atoms.push_back({atoms.back().x + step, 0, 0, atoms.back().res + 1});
    return atoms;
}

// k pairs 3.0 apart, far from each other and not consecutive.
std::vector<point3> clash_pairs(int k)
{
    std::vector<point3> atoms;
    for (int i = 0; i < k; ++i) {
        atoms.push_back({0, 20.0f * i, 0, 10 * i + 1});
        atoms.push_back({3.0f, 20.0f * i, 0, 10 * i + 5});
    }
    return atoms;
}

std::string ca(int number, float x, float y, float z)
{
    return atom_line(number, "CA", "ALA", number, x, y, z);
}

struct Repaired {
    ScratchDir dir;
    std::string printed;
    int result = 0;

    std::vector<Position> run(const std::string& model)
    {
        write_file(dir / "m.pdb", model);
        testing::internal::CaptureStdout();
        result = check_domain().check_domains(dir.path().substr(0, dir.path().size() - 1), "m.pdb");
        printed = testing::internal::GetCapturedStdout();
        std::vector<Position> out;
        for (const auto& line : lines_of(dir / "m.pdb"))
            out.push_back(atom_position(line));
        return out;
    }
};

}  // namespace

TEST(QovaRepair, PassCriteriaAtTheirLimits)
{
    const struct {
        const char* name;
        std::vector<point3> atoms;
        bool passes;
    } cases[] = {
        {"one break of 5.0", chain({3.8f, 5.0f, 3.8f}), true},
        {"two breaks of 6.0", chain({6.0f, 3.8f, 6.0f}), true},
        {"one break of 6.1", chain({6.1f, 3.8f}), false},
        {"three breaks", chain({5.0f, 5.0f, 5.0f}), false},
        {"15 clashes", clash_pairs(15), true},
        {"16 clashes", clash_pairs(16), false},
        {"one pair at 1.9 in single precision", {{0, 0, 0, 1}, {1.9f, 0, 0, 5}}, false},
        {"one pair at 1.91", {{0, 0, 0, 1}, {1.91f, 0, 0, 5}}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model_passes(c.atoms), c.passes) << c.name;
}

TEST(QovaRepair, BreaksAreClosedAndClashesOpenedAlongTheLine)
{
    const struct {
        const char* name;
        Position b;
        Position expected;
    } cases[] = {
        {"break of 6.5", {6.5f, 0, 0}, {4.495f, 0, 0}},
        {"break along a diagonal", {-3.0f, 4.0f, 6.0f}, {-1.727f, 2.302f, 3.453f}},
        {"severe clash", {1.5f, 0, 0}, {3.505f, 0, 0}},
        {"clash at the same x", {0, -1.5f, 0}, {0, -3.505f, 0}},
        {"atoms at one place", {0, 0, 0}, {3.505f, 0, 0}},
    };
    for (const auto& c : cases) {
        Repaired r;
        const auto atoms = r.run(ca(1, 0, 0, 0) + "\n" + ca(2, c.b.x, c.b.y, c.b.z) + "\n");
        ASSERT_EQ(atoms.size(), 2u) << c.name;
        EXPECT_FLOAT_EQ(atoms[0].x, 0.0f) << c.name;
        EXPECT_NEAR(atoms[1].x, c.expected.x, 0.0015) << c.name;
        EXPECT_NEAR(atoms[1].y, c.expected.y, 0.0015) << c.name;
        EXPECT_NEAR(atoms[1].z, c.expected.z, 0.0015) << c.name;
    }
}

TEST(QovaRepair, OnlyAlphaCarbonsMoveAndTheFileIsRewritten)
{
    Repaired r;
    const std::string original = "REMARK test\n" + atom_line(1, "N", "ALA", 1, 0.123456f, 0, 0) + "\n" +
                                 ca(2, 1.0f, 0, 0) + "\nTER\n" + ca(3, 1.5f, 0, 0) + "\nHETATM\nEND\n";
    const auto atoms = r.run(original);
    EXPECT_EQ(r.result, 1);
    ASSERT_EQ(atoms.size(), 3u);
    EXPECT_FLOAT_EQ(atoms[0].x, 0.123f);  // the N is not moved, only rounded
    EXPECT_FLOAT_EQ(atoms[1].x, 1.0f);
    EXPECT_FLOAT_EQ(atoms[2].x, 4.505f);  // the second C-alpha is pushed 3.505 away from the first
    const auto lines = lines_of(r.dir / "m.pdb");
    EXPECT_EQ(lines[0].substr(30, 24), "   0.123   0.000   0.000");
    EXPECT_EQ(lines[0].substr(54), "  1.00  0.00");
    EXPECT_EQ(read_file(r.dir / "tmp2.pdb"), original);
    EXPECT_FALSE(exists(r.dir / "tmp.pdb"));
}

TEST(QovaRepair, MissingModel)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(check_domain().check_domains("/nonexistent", "m.pdb"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "cannot open the model file\n");
}
