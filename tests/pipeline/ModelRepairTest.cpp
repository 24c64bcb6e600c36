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
    // One atom more than there are steps: {3.8, 5.0, 3.8} gives x = 0, 3.8, 8.8 and 12.6 for
    // residues 1 to 4, so each step is the distance of one consecutive pair.
    std::vector<point3> atoms{{0, 0, 0, 1}};
    for (const float step : steps)
        atoms.push_back({atoms.back().x + step, 0, 0, atoms.back().res + 1});
    return atoms;
}

// k pairs 3.0 apart, far from each other and not consecutive.
std::vector<point3> clash_pairs(int k)
{
    std::vector<point3> atoms;
    // Rows lie 20 apart in y, so only the two atoms of a row are near enough to clash and k pairs
    // make exactly k clashes. Their residue numbers, such as 1 and 5 or 11 and 15, never follow
    // each other, so no gap counts as a break.
    for (int i = 0; i < k; ++i) {
        atoms.push_back({0, 20.0f * i, 0, 10 * i + 1});
        atoms.push_back({3.0f, 20.0f * i, 0, 10 * i + 5});
    }
    return atoms;
}

// The number serves as both atom serial and residue number, so ca(1, ...) and ca(2, ...) are
// consecutive residues and a wide gap between them is a break.
std::string ca(int number, float x, float y, float z)
{
    return atom_line(number, "CA", "ALA", number, x, y, z);
}

// Runs the repair on a model file in a folder of its own. The folder lives as long as the object,
// so a test can still look at the files the repair left after run() returns.
struct Repaired {
    ScratchDir dir;
    std::string printed;
    int result = 0;

    std::vector<Position> run(const std::string& model)
    {
        write_file(dir / "m.pdb", model);
        testing::internal::CaptureStdout();
        // path() ends in "/", which is cut off here because the folder is handed over without it.
        result = check_domain().check_domains(dir.path().substr(0, dir.path().size() - 1), "m.pdb");
        printed = testing::internal::GetCapturedStdout();
        std::vector<Position> out;
        // Every line of the rewritten file becomes one position, so a test that checks the number
        // of positions also notices a line that should have been dropped.
        for (const auto& line : lines_of(dir / "m.pdb"))
            out.push_back(atom_position(line));
        return out;
    }
};

}  // namespace

TEST(QovaRepair, PassCriteriaAtTheirLimits)
{
    // The rows sit on either side of each limit: a third break or one longer than 6.0 fails, and
    // so does the 16th clash. The row at 1.9 fails because 1.9f is about 1.89999998, which is
    // below the double 1.9; at 1.91 the pair is just a single clash.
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
    // A break is closed to 4.495 and a clash opened to 3.505, each 0.005 inside its limit, more
    // than rounding to three decimals can undo. On the diagonal b is sqrt(61) = 7.810 away, so its
    // coordinates shrink by 4.495 / 7.810 = 0.5755 and -3.0 becomes -1.727. Two atoms at one place
    // give no direction, and the move goes along +x.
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
        // The coordinates come back from a file with three decimals, so they can be off by 0.0005
        // from rounding alone.
        EXPECT_NEAR(atoms[1].x, c.expected.x, 0.0015) << c.name;
        EXPECT_NEAR(atoms[1].y, c.expected.y, 0.0015) << c.name;
        EXPECT_NEAR(atoms[1].z, c.expected.z, 0.0015) << c.name;
    }
}

TEST(QovaRepair, OnlyAlphaCarbonsMoveAndTheFileIsRewritten)
{
    Repaired r;
    // The N lies 0.877 from the first C-alpha, which would be a severe clash between two C-alphas.
    // The C-alphas are 0.5 apart, so the second one has to move.
    const std::string original = "REMARK test\n" + atom_line(1, "N", "ALA", 1, 0.123456f, 0, 0) + "\n" +
                                 ca(2, 1.0f, 0, 0) + "\nTER\n" + ca(3, 1.5f, 0, 0) + "\nHETATM\nEND\n";
    const auto atoms = r.run(original);
    EXPECT_EQ(r.result, 1);
    // Of the seven lines only the three ATOM lines remain.
    ASSERT_EQ(atoms.size(), 3u);
    EXPECT_FLOAT_EQ(atoms[0].x, 0.123f);  // the N is not moved, only rounded
    EXPECT_FLOAT_EQ(atoms[1].x, 1.0f);
    EXPECT_FLOAT_EQ(atoms[2].x, 4.505f);  // the second C-alpha is pushed 3.505 away from the first
    const auto lines = lines_of(r.dir / "m.pdb");
    EXPECT_EQ(lines[0].substr(30, 24), "   0.123   0.000   0.000");
    EXPECT_EQ(lines[0].substr(54), "  1.00  0.00");
    // tmp2.pdb keeps the model as it was before the repair, byte for byte.
    EXPECT_EQ(read_file(r.dir / "tmp2.pdb"), original);
    EXPECT_FALSE(exists(r.dir / "tmp.pdb"));
}

namespace {

// The repair's tests as an all-pairs scan makes them, to hold the cell look-up to.
bool passes_by_all_pairs(const std::vector<point3>& atoms)
{
    int breaks = 0, clashes = 0;
    for (std::size_t i = 0; i < atoms.size(); ++i)
        for (std::size_t j = i + 1; j < atoms.size(); ++j) {
            const float d = distance({atoms[i].x, atoms[i].y, atoms[i].z}, {atoms[j].x, atoms[j].y, atoms[j].z});
            // The count goes up only for consecutive residues more than 4.5 apart, because &&
            // stops before it otherwise. Two breaks of 5.0 are let through and the third fails;
            // one of 6.1 fails at once.
            if (atoms[j].res == atoms[i].res + 1 && d > 4.5f && (++breaks > 2 || d > 6.0f))
                return false;
            // The first comparison is made in double and the second in float, which decides pairs
            // lying right at a limit. No names are passed in, so atoms other than C-alphas count
            // here, though the moves below skip them.
            if (d < 1.9 || (d < 3.5f && ++clashes >= 16))
                return false;
        }
    return true;
}

// One pass over all pairs of C-alphas, with repair_pass's moves (checked above).
void pass_by_all_pairs(std::vector<point3>& atoms, const std::vector<std::string>& names)
{
    // Moves take effect at once, so later pairs see the atoms already moved. The order of the
    // pairs is therefore part of the result, and another order would give other coordinates.
    for (std::size_t a = 0; a < atoms.size(); ++a)
        for (std::size_t b = a + 1; b < atoms.size(); ++b) {
            if (names[a] != "CA" || names[b] != "CA")
                continue;
            const float d = distance({atoms[a].x, atoms[a].y, atoms[a].z}, {atoms[b].x, atoms[b].y, atoms[b].z});
            if (d < 3.5f || (atoms[b].res == atoms[a].res + 1 && d > 4.5f)) {
                // Move b alone, as the pass under test does for this pair.
                std::vector<point3> pair{atoms[a], atoms[b]};
                // With only two atoms there is a single pair to meet, so this yields just its
                // move. Taking the arithmetic from repair_pass itself keeps the floats identical
                // and leaves the finding and order of pairs as what is compared.
                repair_pass(pair, {"CA", "CA"});
                atoms[b] = pair[1];
            }
        }
}

}  // namespace

// The repair meets its pairs through cells of nearby atoms: on real chains squeezed
// into clashes, joined across wide breaks and mixed with atoms that are not C-alphas,
// every cycle's verdict and every moved coordinate are those of the all-pairs scan.
TEST(QovaRepair, CellLookUpMakesTheMovesOfTheAllPairsScan)
{
    const auto chain_a = dev_alpha_carbons("2ISK", 'A'), chain_b = dev_alpha_carbons("2ISK", 'B');
    // An unreadable structure file gives an empty chain, and the comparisons below would then pass
    // without testing anything.
    ASSERT_GT(chain_a.size(), 200u);
    const auto model = [](const std::vector<std::vector<std::array<float, 3>>>& pieces, float scale, float apart,
                          bool with_other_atoms) {
        std::vector<point3> atoms;
        std::vector<std::string> names;
        // Numbering runs on from one piece to the next, so the last atom of one and the first of
        // the next are consecutive residues and the gap between them is a break to close.
        int res = 1;
        for (std::size_t p = 0; p < pieces.size(); ++p)
            for (const auto& [x, y, z] : pieces[p]) {
                const point3 at{x * scale + apart * static_cast<float>(p), y * scale, z * scale, res++};
                atoms.push_back(at);
                names.emplace_back("CA");
                // res has already been advanced, so the extra atom follows residues 6, 13, 20 and
                // so on. It shares that residue's number.
                if (with_other_atoms && res % 7 == 0) {
                    atoms.push_back({at.x + 1.2f, at.y, at.z, at.res});
                    names.emplace_back("N ");
                }
            }
        return std::pair{atoms, names};
    };
    // Halving the scale brings neighbours from about 3.8 to about 1.9, well inside the clash
    // limit. The far atom starts at 4500 on each axis after scaling; as the residue after the
    // chain's end it is drawn in by the first pass.
    const struct {
        const char* name;
        std::pair<std::vector<point3>, std::vector<std::string>> start;
        int cycles;
    } cases[] = {
        {"a chain squeezed to half its size", model({chain_a}, 0.5f, 0, false), 40},
        {"two chains joined 80 A apart", model({chain_a, chain_b}, 1.0f, 80.0f, false), 60},
        {"other atoms among the C-alphas", model({chain_a}, 0.7f, 0, true), 20},
        {"one atom far away (only occupied cells kept)", model({chain_a, {{9000, 9000, 9000}}}, 0.5f, 0, false), 20},
    };
    for (const auto& c : cases) {
        auto atoms = c.start.first, expected = c.start.first;
        const auto& names = c.start.second;
        for (int cycle = 1; cycle <= c.cycles; ++cycle) {
            // The verdict is compared before the pass, so cycle 1 judges the starting model.
            ASSERT_EQ(model_passes(atoms), passes_by_all_pairs(expected)) << c.name << ", cycle " << cycle;
            repair_pass(atoms, names);
            pass_by_all_pairs(expected, names);
            for (std::size_t i = 0; i < atoms.size(); ++i) {
                // Exact equality is meant: a tolerance would hide a pair met in another order,
                // whose small difference carries on into later cycles.
                ASSERT_EQ(atoms[i].x, expected[i].x) << c.name << ", cycle " << cycle << ", atom " << i;
                ASSERT_EQ(atoms[i].y, expected[i].y) << c.name << ", cycle " << cycle << ", atom " << i;
                ASSERT_EQ(atoms[i].z, expected[i].z) << c.name << ", cycle " << cycle << ", atom " << i;
            }
        }
    }
}

TEST(QovaRepair, MissingModel)
{
    ScratchDir dir;
    testing::internal::CaptureStdout();
    // The folder is never created, so the model cannot be opened: the result is 0, where a
    // repaired model gives 1.
    EXPECT_EQ(check_domain().check_domains(dir / "missing", "m.pdb"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "cannot open the model file\n");
}
