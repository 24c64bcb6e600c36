// Gap filling of domain models: the gaps found, the distance windows of inner-gap
// candidates, start gaps filled backwards on the half-integer grid, bounded draws,
// and the final rewrite that renumbers from 1.
#include "Coordinates.h"
#include "GapFilling.h"
#include "QovaTestSupport.h"
#include "RunStopped.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace qova;
using namespace qova_test;

namespace {

// C-alpha atoms of the residues along a straight line, 3.8 apart, residue r at x = 3.8 r.
std::string straight_model(const std::vector<int>& residues, const std::string& name = "ALA")
{
    std::string model;
    int serial = 1;
    for (const int r : residues)
        model += atom_line(serial++, "CA", name, r, 3.8f * static_cast<float>(r), 0, 0) + "\n";
    return model + "END\n";
}

std::vector<int> range(int first, int last)
{
    std::vector<int> numbers;
    for (int r = first; r <= last; ++r)
        numbers.push_back(r);
    return numbers;
}

struct FilledResidue {
    int number;
    std::string name;
    Position at;
};

std::vector<FilledResidue> alpha_carbons_of(const std::string& model)
{
    std::vector<FilledResidue> residues;
    for (const auto& line : lines_of(model))
        if (is_atom_record(line) && atom_name(line) == "CA")
            residues.push_back({atom_residue(line), line.substr(17, 3), atom_position(line)});
    return residues;
}

class GapFilling : public testing::Test {
protected:
    int fill(const std::string& model, int s, int e, const std::string& R_dir = fake_r_dir())
    {
        std::filesystem::create_directory(out / "1");
        write_file(out / "1/d1.pdb", model);
        testing::internal::CaptureStdout();
        try {
            const int result = gen_gap().gen_gaps(out / "1", "d1.pdb", sequence, s, e, "", R_dir);
            printed = testing::internal::GetCapturedStdout();
            return result;
        } catch (...) {
            printed = testing::internal::GetCapturedStdout();
            throw;
        }
    }
    std::string model() const { return out / "1/d1.pdb"; }

    ScratchDir out;
    std::string sequence = std::string(30, 'G');
    std::string printed;
};

}  // namespace

TEST(QovaGaps, GapsOfAResidueList)
{
    const struct {
        std::vector<int> residues;
        int s, e;
        std::vector<std::array<int, 2>> gaps;
    } cases[] = {
        {{1, 2, 3, 4, 5}, 0, 4, {}},
        {{2, 3, 4}, 0, 4, {{1, 1}, {5, 5}}},
        {{1, 2, 5, 6}, 0, 5, {{3, 4}}},
        {{3, 4, 7}, 0, 8, {{1, 2}, {5, 6}, {8, 9}}},
        {{42, 43}, 40, 42, {{41, 41}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(find_gaps(c.residues, c.s, c.e), c.gaps) << c.residues.front();
}

TEST(QovaGaps, InnerGapCandidateWindows)
{
    const struct {
        double dAB;
        int gap_length;  // residues of the gap still to place, k
        double low, high;
    } cases[] = {
        {7.0, 1, 3.5, 4.5},    // one residue between two C-alpha atoms 7.0 apart: dd = 3.5
        {14.0, 3, 7.0, 11.4},  // the first of three, dd = 14 / 4 = 3.5: 2 dd < dB < 3 x 3.8
        {20.0, 3, 10.0, 15.0}, // dd = 5: 2 dd < dB < 3 dd
        {2.0, 2, 3.5, 7.6},    // close ends: the limits of one and two steps
    };
    for (const auto& c : cases) {
        const DistanceWindow w = inner_gap_window(c.gap_length, c.dAB / (c.gap_length + 1));
        EXPECT_DOUBLE_EQ(w.low, c.low) << c.dAB << " " << c.gap_length;
        EXPECT_DOUBLE_EQ(w.high, c.high) << c.dAB << " " << c.gap_length;
        EXPECT_FALSE(w.holds(c.low));
        EXPECT_FALSE(w.holds(c.high));
    }
    EXPECT_FALSE(is_chain_step(3.5f));
    EXPECT_TRUE(is_chain_step(3.5001f));
    EXPECT_FALSE(is_chain_step(4.5f));
}

TEST_F(GapFilling, ModelWithoutGapsIsLeftAsItIs)
{
    const std::string unbroken = straight_model(range(1, 5));
    EXPECT_EQ(fill(unbroken, 0, 4), 1);
    EXPECT_EQ(read_file(model()), unbroken);
    EXPECT_EQ(printed, "");
}

TEST_F(GapFilling, StartGapIsFilledBackwardsOnTheHalfIntegerGrid)
{
    sequence = "GGWYFAAAAAAAAA";
    ASSERT_EQ(fill(straight_model(range(5, 10)), 1, 9), 1);
    EXPECT_NE(printed.find("s: 2, e: 4\nworking s: 2, e: 4\n"), std::string::npos) << printed;
    const auto residues = alpha_carbons_of(model());
    ASSERT_EQ(residues.size(), 9u);
    for (std::size_t i = 0; i < residues.size(); ++i)
        EXPECT_EQ(residues[i].number, static_cast<int>(i) + 1);
    EXPECT_EQ(residues[0].name + residues[1].name + residues[2].name, "GLYTRPTYR");
    // Residues 2, 3 and 4 of the target: each a step from the residue after it.
    for (std::size_t i = 0; i < 3; ++i) {
        const Position a = residues[i].at, b = residues[i + 1].at;
        EXPECT_TRUE(is_chain_step(distance(a, b))) << i;
        for (const float offset : {a.x - b.x, a.y - b.y, a.z - b.z})
            EXPECT_NEAR(std::fabs(std::fmod(offset, 1.0f)), 0.5f, 1e-3f) << i;
        for (std::size_t j = 0; j < residues.size(); ++j) {
            if (j != i) {
                EXPECT_GT(distance(a, residues[j].at), 3.5f) << i << " " << j;
            }
        }
    }
    EXPECT_EQ(lines_of(model()).back(), "END");
}

TEST_F(GapFilling, InnerGapBridgesTheDistance)
{
    // Residues 10 and 12 lie 7.0 apart; residue 11 must be a step from both.
    std::string broken;
    int serial = 1;
    for (int r = 1; r <= 20; ++r)
        if (r != 11)
            broken += atom_line(serial++, "CA", "ALA", r, r <= 10 ? 3.8f * r : 38.0f + 7.0f + 3.8f * (r - 12), 0, 0) +
                      "\n";
    ASSERT_EQ(fill(broken, 0, 19), 1);
    const auto residues = alpha_carbons_of(model());
    ASSERT_EQ(residues.size(), 20u);
    EXPECT_EQ(residues[10].number, 11);
    EXPECT_TRUE(is_chain_step(distance(residues[9].at, residues[10].at)));
    EXPECT_TRUE(is_chain_step(distance(residues[10].at, residues[11].at)));
    // The draws' scratch files stay in the domain folder and are removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 1);
    for (const auto& entry : std::filesystem::directory_iterator(out / "1"))
        EXPECT_TRUE(entry.path().filename() == "d1.pdb" || entry.path().filename() == "tmp.pdb") << entry.path();
}

TEST_F(GapFilling, DrawsAreBoundedWhenNothingFits)
{
    // An R whose every draw lies far away gives no fitting candidate: after its rounds the
    // inner residue is put on the line to the next C-alpha.
    std::string broken = straight_model({1, 2});
    broken.resize(broken.size() - 4);  // without END
    broken += atom_line(3, "CA", "ALA", 4, 3.8f * 2 + 7.0f, 0, 0) + "\nEND\n";
    const std::string far_r = out / "far_r/";
    std::filesystem::create_directory(far_r);
    write_file(far_r + "R", "#!/bin/sh\ncat >/dev/null\necho '        [,1] [,2] [,3]'\n"
                            "i=1; while [ $i -le 900 ]; do echo \"[$i,]  500  500  500\"; i=$((i+1)); done\n");
    std::filesystem::permissions(far_r + "R", std::filesystem::perms::owner_all);
    ASSERT_EQ(fill(broken, 0, 3, far_r), 1);
    EXPECT_NE(printed.find("no drawn position fits residue 3 after 20 rounds: the closest candidate is used"),
              std::string::npos);
    const auto inner = alpha_carbons_of(model());
    ASSERT_EQ(inner.size(), 4u);
    EXPECT_NEAR(inner[2].at.x, 3.8f * 3, 1e-3f);

    // Every grid step from residue 1 lands on a C-alpha: the end residue takes the least clashing step.
    std::string crowded = atom_line(1, "CA", "ALA", 1, 0, 0, 0) + "\n";
    int serial = 2;
    for (float x = -4.5f; x <= 4.5f; x += 1.0f)
        for (float y = -4.5f; y <= 4.5f; y += 1.0f)
            for (float z = -4.5f; z <= 4.5f; z += 1.0f)
                if (is_chain_step(std::sqrt(x * x + y * y + z * z)))
                    crowded += atom_line(serial++, "CA", "ALA", 1, x, y, z) + "\n";
    ASSERT_EQ(fill(crowded, 0, 1), 1);
    EXPECT_NE(printed.find("no random step fits residue 2 after 20000 draws: the least clashing one is used"),
              std::string::npos);
    EXPECT_EQ(alpha_carbons_of(model()).back().number, 2);
}

// Without R, or with an R that ends with status 0 but prints no usable draws (no rows,
// too few, NaN, numbers no coordinate field holds), an inner gap cannot be filled: the
// model stays as it was and the run stops, naming R.
TEST_F(GapFilling, InnerGapWithoutRLeavesTheModel)
{
    std::string broken = straight_model({1, 2});
    broken.resize(broken.size() - 4);  // without END
    broken += atom_line(3, "CA", "ALA", 4, 3.8f * 4, 0, 0) + "\nEND\n";
    const std::string header = "echo '        [,1] [,2] [,3]'\n";
    const struct {
        const char* name;
        std::string script;  // empty: no R at all
        std::string why;     // after "R failed, the positions cannot be drawn: <R>"
    } cases[] = {
        {"no R", "", ": the program is missing or not executable"},
        {"no rows", "exit 0\n", " ended with status 0, but it printed 0 rows of positions where 900 were asked for"},
        {"too few rows", header + "echo '[1,]  1.0  2.0  3.0'\n",
         " ended with status 0, but it printed 1 rows of positions where 900 were asked for"},
        {"NaN", header + "echo '[1,]  NaN  2.0  3.0'\n",
         " ended with status 0, but the row \"[1,]  NaN  2.0  3.0\" is no position: 'NaN' is not a number"},
        {"1e308", header + "echo '[1,]  1e308  2.0  3.0'\n",
         " ended with status 0, but the row \"[1,]  1e308  2.0  3.0\" is no position: '1e308' is out of range: the "
         "value must be from -999.999 to 9999.999"},
        {"two numbers", header + "echo '[1,]  1.0  2.0'\n",
         " ended with status 0, but the row \"[1,]  1.0  2.0\" holds 2 numbers, not 3"},
    };
    for (const auto& c : cases) {
        const std::string R_dir = out / (std::string(c.name) + "_r/");
        if (!c.script.empty()) {
            std::filesystem::create_directory(R_dir);
            write_file(R_dir + "R", "#!/bin/sh\ncat >/dev/null\n" + c.script);
            std::filesystem::permissions(R_dir + "R", std::filesystem::perms::owner_all);
        }
        try {
            fill(broken, 0, 3, R_dir);
            ADD_FAILURE() << c.name << ": an inner gap filled without R's draws";
        } catch (const RunStopped& stop) {
            const std::string program = c.script.empty() ? "cannot run " + R_dir + "R" : R_dir + "R";
            EXPECT_EQ(std::string(stop.what()), "R failed, the positions cannot be drawn: " + program + c.why)
                << c.name;
        }
        EXPECT_EQ(read_file(model()), broken) << c.name;
    }
    // A draw just beyond the coordinate field is R's true draw around a model at the
    // field's edge: the run stops on the coordinate, not on R.
    const std::string R_dir = out / "edge_r/";
    std::filesystem::create_directory(R_dir);
    write_file(R_dir + "R", "#!/bin/sh\ncat >/dev/null\n" + header + "echo '[1,]  10000.5  2.0  3.0'\n");
    std::filesystem::permissions(R_dir + "R", std::filesystem::perms::owner_all);
    try {
        fill(broken, 0, 3, R_dir);
        ADD_FAILURE() << "an inner gap filled beyond the coordinate field";
    } catch (const RunStopped& stop) {
        EXPECT_EQ(std::string(stop.what()), unwritable_coordinate("10000.5"));
    }
    EXPECT_EQ(read_file(model()), broken);
}

TEST_F(GapFilling, RewriteRenumbersFromOneAndKeepsStandardResidues)
{
    sequence = std::string(40, 'A') + "KAAA";
    const std::string domain = atom_line(1, "N", "ALA", 42, 4.0f, 1, 0) + "\n" +
                               atom_line(2, "CA", "ALA", 42, 3.8f * 42 / 10, 0, 0) + "\n" +
                               "ATOM      3  N  BGLY    43      20.000   1.000   0.000  1.00  0.00\n"
                               "ATOM      4  CA AGLY    43      20.200   0.000   0.000  1.00  0.00\n"
                               "ATOM      5  C  AGLY    43      21.000   0.500   0.000  1.00  0.00\n" +
                               atom_line(6, "CA", "MSE", 44, 24.0f, 0, 0) + "\n" + "TER\n";
    ASSERT_EQ(fill(domain, 40, 43), 1);
    const auto lines = lines_of(model());
    ASSERT_EQ(lines.size(), 6u) << read_file(model());
    EXPECT_EQ(lines[0].substr(0, 26), "ATOM      1  CA  LYS     1");
    EXPECT_EQ(lines[1].substr(0, 26), "ATOM      2  N   ALA     2");
    EXPECT_EQ(lines[2].substr(0, 26), "ATOM      3  CA  ALA     2");
    EXPECT_EQ(lines[3].substr(0, 26), "ATOM      4  CA  GLY     3");
    EXPECT_EQ(lines[4].substr(0, 26), "ATOM      5  C   GLY     3");
    EXPECT_EQ(lines[5], "END");  // lines other than atoms are not carried over
}

TEST_F(GapFilling, ModelIsReplacedOnlyWhenItsRewriteSucceeds)
{
    std::filesystem::create_directories(out / "1/tmp.pdb");  // the scratch file cannot be written
    const std::string gapped = straight_model({3, 4, 5});
    try {
        fill(gapped, 0, 4);
        ADD_FAILURE() << "a model filled without its scratch file";
    } catch (const RunStopped& stop) {
        EXPECT_EQ(std::string(stop.what()), "cannot write " + out / "1/tmp.pdb: Is a directory");
    }
    EXPECT_EQ(read_file(model()), gapped);
    for (const auto& [path, content] : files_under(out / "1"))
        EXPECT_EQ(path.find(".part"), std::string::npos) << path;

    EXPECT_EQ(gen_gap().gen_gaps(out / "1", "none.pdb", sequence, 0, 4, "", fake_r_dir()), 0);
}
