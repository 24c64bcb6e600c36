// Reading lines and numbers, rounding and writing coordinates, residue tables,
// identifier checks, the start of outside programs and the checks of what they write
// and of the model the stages built, and the length a target may have.
#include "AlignmentCheck.h"
#include "Coordinates.h"
#include "Identifiers.h"
#include "ModelCompleteness.h"
#include "OutsidePrograms.h"
#include "QovaTestSupport.h"
#include "ResidueTables.h"
#include "RunStopped.h"
#include "TextInput.h"
#include "TmScoreOutput.h"
#include "TmScoreRun.h"

#include <filesystem>

#include <gtest/gtest.h>

using namespace qova;
using namespace qova_test;

TEST(QovaText, LastLineWithoutLineBreakAndCrlfAreRead)
{
    ScratchDir dir;
    write_file(dir / "a.txt", "one\n\nthree\nunfinished");
    const auto lines = read_lines(dir / "a.txt");
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (std::vector<std::string>{"one", "", "three", "unfinished"}));
    write_file(dir / "crlf.txt", "one\r\n\r\nthree\r\n");
    EXPECT_EQ(*read_lines(dir / "crlf.txt"), (std::vector<std::string>{"one", "", "three"}));
    EXPECT_FALSE(read_lines(dir / "missing.txt"));
    EXPECT_FALSE(read_lines(dir.path())) << "a folder";
    EXPECT_EQ(why_unreadable(dir / "missing.txt"), "No such file or directory");
    EXPECT_EQ(why_unreadable(dir.path()), "it is a folder");
}

TEST(QovaText, NumbersAreReadLeniently)
{
    EXPECT_EQ(leading_int("  42abc"), 42);
    EXPECT_EQ(leading_int("-7"), -7);
    EXPECT_EQ(leading_int("abc"), 0);
    EXPECT_EQ(leading_int(""), 0);
    EXPECT_EQ(leading_int("99999999999"), 2147483647);
    EXPECT_DOUBLE_EQ(leading_double("  1.5e-3\tx"), 0.0015);
    EXPECT_DOUBLE_EQ(leading_double("x1"), 0.0);
    EXPECT_EQ(truncate_to_int(-3.9), -3);
    EXPECT_EQ(truncate_to_int(1e30), 2147483647);
}

TEST(QovaText, ColumnsOfShortLines)
{
    EXPECT_EQ(columns("ATOM      1  CA", 14, 15), "CA");
    EXPECT_EQ(columns("ATOM", 14, 15), "");
    EXPECT_EQ(columns("ATOM      1  C", 14, 15), "C");
    EXPECT_EQ(from_column("ATOM", 27), "");
}

// The TM-score is read whole from its columns; a report whose score is not a number from
// 0 to 1 stops the run instead of weighing templates by a wrong score.
TEST(QovaTmScore, ScoreIsReadWholeAndChecked)
{
    const std::string header = " *       0.0 < TM-score < 0.17, random structural similarity    *";
    EXPECT_FLOAT_EQ(qova::read_tm_score({header, "TM-score    = 0.4595  (d0= 3.95)"}), 0.4595f);
    EXPECT_FLOAT_EQ(qova::read_tm_score({"TM-score    = 0.2000  (d0= 3.95)", "TM-score    = 1.0000  (d0= 3.63)"}),
                    1.0f);
    EXPECT_FLOAT_EQ(qova::read_tm_score({header, "no score here"}), 0.0f);
    for (const std::string value : {"nan   ", "0,4595", "1.5000", "-0.100", "0.4x95", "      "}) {
        SCOPED_TRACE(value);
        const std::string line = "TM-score    = " + value + "  (d0= 3.95)";
        try {
            qova::read_tm_score({line});
            ADD_FAILURE() << "accepted";
        } catch (const qova::RunStopped& stop) {
            EXPECT_NE(std::string(stop.what()).find("TMscore's report gives a TM-score that is not a number from 0 to 1"),
                      std::string::npos)
                << stop.what();
            EXPECT_NE(std::string(stop.what()).find(line), std::string::npos) << stop.what();
        }
    }
}

// TMscore works on short-named copies of the two structures; they go also when writing
// the second one fails, as on a full disk.
TEST(QovaTmScore, CopiesGoWhenTheirWritingFails)
{
    ScratchDir dir;
    std::filesystem::create_directories(dir / "tm_second.pdb/kept");
    try {
        run_tmscore("/usr/bin/TMscore", dir.path(), "first\n", "second\n", false, true);
        ADD_FAILURE() << "compared without the second structure";
    } catch (const RunStopped& stop) {
        EXPECT_EQ(std::string(stop.what()).rfind("cannot write " + dir / "tm_second.pdb: ", 0), 0u) << stop.what();
    }
    EXPECT_FALSE(exists(dir / "tm_first.pdb"));
}

// A structure an outside program wrote holds every residue it was given with the atoms
// asked for, at coordinates that are numbers, and no other residue.
TEST(QovaModelCompleteness, WhatAModelLacksOrHoldsBeyondItsResidues)
{
    const auto backbone = [](int residue, const std::vector<std::string>& names) {
        std::vector<std::string> lines;
        for (const auto& name : names)
            lines.push_back(atom_line(static_cast<int>(lines.size()) + 1, name, "ALA", residue, 1.0f, 2.0f, 3.0f));
        return lines;
    };
    const std::vector<std::string> all = {"N", "CA", "C", "O"};
    const auto model = [&](const std::vector<std::vector<std::string>>& residues) {
        std::vector<std::string> lines{"REMARK a model"};
        for (const auto& residue : residues)
            lines.insert(lines.end(), residue.begin(), residue.end());
        return lines;
    };
    std::string nan_line = backbone(2, {"CA"})[0];
    nan_line.replace(30, 8, "     nan");
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::string fault;
    } cases[] = {
        {"whole", model({backbone(1, all), backbone(2, all), backbone(3, all)}), ""},
        {"whole, with side-chain atoms", model({backbone(1, {"N", "CA", "C", "O", "CB"}), backbone(2, all),
                                               backbone(3, all)}), ""},
        {"empty", {}, "holds no atom"},
        {"cut after one residue", model({backbone(1, all)}), "lacks residues 2 to 3 of the 3 it was given"},
        {"without the middle residue", model({backbone(1, all), backbone(3, all)}),
         "lacks residue 2 of the 3 it was given"},
        {"a residue not given", model({backbone(1, all), backbone(2, all), backbone(3, all), backbone(9, all)}),
         "holds residue 9, which it was not given"},
        {"a residue again after others", model({backbone(1, all), backbone(2, all), backbone(3, all), backbone(1, all)}),
         "holds residue 1 a second time, after residue 3"},
        {"a backbone atom missing", model({backbone(1, all), backbone(2, {"N", "CA", "C"}), backbone(3, all)}),
         "lacks the O atom of residue 2"},
        {"a line cut short", model({backbone(1, all), {"ATOM      5  N   ALA     2       1.000"}}),
         "holds an atom record cut short: \"ATOM      5  N   ALA     2       1.000\""},
        {"a coordinate that is no number", model({backbone(1, all), {nan_line}}),
         "holds an atom whose coordinates are not numbers: \"" + nan_line + "\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model_fault(c.lines, {1, 2, 3}, all), c.fault) << c.name;
    EXPECT_EQ(alpha_residues(model({backbone(4, all), backbone(7, {"N", "C"}), backbone(5, {"CA"})})),
              (std::vector<int>{4, 5}));
}

// The C-alpha model the stages built holds residue i of the target as residue i, under
// its name and with its C-alpha, in order and once each.
TEST(QovaModelCompleteness, WhetherAModelHoldsTheWholeTarget)
{
    const std::string target = "PQIT";
    const auto residue = [](int number, const std::string& name, const std::vector<std::string>& atoms) {
        std::vector<std::string> lines;
        for (const auto& atom : atoms)
            lines.push_back(atom_line(static_cast<int>(lines.size()) + 1, atom, name, number, 1.0f, 2.0f, 3.0f));
        return lines;
    };
    const auto model = [](const std::vector<std::vector<std::string>>& residues) {
        std::vector<std::string> lines{"REMARK a model"};
        for (const auto& r : residues)
            lines.insert(lines.end(), r.begin(), r.end());
        lines.push_back("END");
        return lines;
    };
    const std::vector<std::string> bb = {"N", "CA", "C", "O"};
    std::vector<std::string> inserted = residue(2, "GLN", {"CA"});
    inserted[0][26] = 'A';
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::string fault;
    } cases[] = {
        {"whole", model({residue(1, "PRO", bb), residue(2, "GLN", bb), residue(3, "ILE", bb), residue(4, "THR", bb)}),
         ""},
        {"whole, C-alphas only", model({residue(1, "PRO", {"CA"}), residue(2, "GLN", {"CA"}), residue(3, "ILE", {"CA"}),
                                        residue(4, "THR", {"CA"})}),
         ""},
        {"empty", model({}), "holds no atom"},
        {"a residue left out", model({residue(1, "PRO", bb), residue(2, "GLN", bb), residue(4, "THR", bb)}),
         "lacks residue 3 of the 4 of the target"},
        {"the last residue without a C-alpha",
         model({residue(1, "PRO", bb), residue(2, "GLN", bb), residue(3, "ILE", bb), residue(4, "THR", {"N"})}),
         "lacks the C-alpha atom of residue 4"},
        {"residues out of turn",
         model({residue(1, "PRO", bb), residue(3, "ILE", bb), residue(2, "GLN", bb), residue(4, "THR", bb)}),
         "holds residue 3 after residue 1, where residue 2 belongs"},
        {"a residue a second time", model({residue(1, "PRO", bb), residue(2, "GLN", bb), residue(3, "ILE", bb),
                                           residue(4, "THR", bb), residue(2, "GLN", bb)}),
         "holds residue 2 a second time, after residue 4"},
        {"a residue beyond the target", model({residue(1, "PRO", bb), residue(2, "GLN", bb), residue(3, "ILE", bb),
                                               residue(4, "THR", bb), residue(5, "ALA", bb)}),
         "holds residue 5, which the target of 4 residues does not have"},
        {"an inserted residue", model({residue(1, "PRO", bb), residue(2, "GLN", bb), inserted, residue(3, "ILE", bb),
                                       residue(4, "THR", bb)}),
         "holds residue 2A, a residue with an insertion code, which the target does not have"},
        {"a residue of another type",
         model({residue(1, "PRO", bb), residue(2, "GLU", bb), residue(3, "ILE", bb), residue(4, "THR", bb)}),
         "names residue 2 GLU, where the target has GLN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(target_fault(c.lines, target), c.fault) << c.name;
}

// A target is numbered from 1 in the four columns of an atom record's residue number:
// up to 9999 residues are taken, more are refused before anything is written.
TEST(QovaAlignmentCheck, TargetLongerThanAModelCanNumber)
{
    const auto alignment = [](std::size_t residues) {
        const std::string target(residues, 'A');
        const std::string row = "AAAA" + std::string(residues - 4, '-');
        return std::vector<std::string>{"C;template", ">P1;1abcA", "structureX:1abcA:1:", row + "*", "",
                                        "C;target",   ">P1;T0001", "sequence:T0001:1:",  target + "*", ""};
    };
    EXPECT_EQ(alignment_fault(alignment(9999), "T0001"), std::nullopt);
    EXPECT_EQ(alignment_fault(alignment(10000), "T0001"),
              "the target's aligned sequence (line 9) has 10000 residues, more than the 9999 a model can number: "
              "the residue number of an atom record has four columns (23-26)");
}

TEST(QovaCoordinates, RoundingHalvesAwayFromZero)
{
    const struct {
        float in, out;
    } cases[] = {{0.0625f, 0.063f}, {-0.0625f, -0.063f}, {1.2344f, 1.234f}, {-1.2346f, -1.235f}, {0.0f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(rndup(c.in), c.out) << c.in;
}

TEST(QovaCoordinates, FieldIsPaddedToThreeDecimalsAndEightColumns)
{
    const struct {
        float in;
        const char* text;
    } cases[] = {{1.5f, "   1.500"},   {-12.25f, " -12.250"}, {0.0f, "   0.000"}, {7.0f, "   7.000"},
                 {12.345f, "  12.345"}, {rndup(1234.5678f), "1234.570"}, {-0.001f, "  -0.001"}};
    for (const auto& c : cases)
        EXPECT_EQ(coordinate_field(c.in), c.text) << c.in;
    EXPECT_EQ(coordinate_field(-999.999f), "-999.999");
    // A coordinate the eight columns cannot hold stops the run instead of shifting the
    // record's later columns, which every reader of the model takes by position.
    for (const float beyond : {10000.3f, -1000.5f, 1.0e7f}) {
        try {
            coordinate_field(beyond);
            ADD_FAILURE() << beyond << " was written";
        } catch (const RunStopped& stop) {
            EXPECT_NE(std::string(stop.what()).find(" does not fit the eight columns of a PDB coordinate field "
                                                    "(-999.999 to 9999.999): the templates lie too near the edge "
                                                    "of the coordinates a PDB file holds"),
                      std::string::npos)
                << stop.what();
        }
    }
}

TEST(QovaResidues, ThreeLetterNames)
{
    EXPECT_EQ(residue_name_transfer('W'), "TRP");
    EXPECT_EQ(residue_name_transfer('Q'), "GLN");
    EXPECT_EQ(residue_name_transfer('X'), "UNK");
}

TEST(QovaResidues, Blosum62)
{
    for (int i = 0; i < 24; ++i)
        for (int j = 0; j < 24; ++j)
            ASSERT_EQ(blosum_matrix_element(i, j), blosum_matrix_element(j, i)) << i << "," << j;
    const struct {
        char a, b;
        int score;
    } cases[] = {{'w', 'W', 11}, {'A', 'A', 4}, {'U', 'A', 4}, {'*', '*', 1}, {'*', 'W', -4}, {'C', 'C', 9},
                 {'B', 'D', 4},  {'Z', 'E', 4}, {'X', 'P', -2}, {'H', 'Y', 2}, {'I', 'V', 3}, {'-', 'R', -1}};
    for (const auto& c : cases)
        EXPECT_EQ(residuepairs_comparison_score(c.a, c.b), c.score) << c.a << c.b;
}

TEST(QovaIdentifiers, OnlyPlainNamesAreSafe)
{
    for (const char* good : {"1abcA", "T0759", "a_b-c.d", "..x"})
        EXPECT_TRUE(is_safe_identifier(good)) << good;
    for (const char* bad : {"", ".", "..", "../x", "a;rm", "$(id)", "a b", "a/b", "x\ty"})
        EXPECT_FALSE(is_safe_identifier(bad)) << bad;
}

TEST(QovaPrograms, RedirectionsAndExitStatus)
{
    ScratchDir dir;
    write_file(dir / "in.txt", "hello\n");
    EXPECT_EQ(run_program({"/bin/cat"}, {dir / "in.txt", dir / "out.txt", false}), 0);
    EXPECT_EQ(run_program({"/bin/cat", dir / "in.txt"}, {"", dir / "out.txt", true}), 0);
    EXPECT_EQ(read_file(dir / "out.txt"), "hello\nhello\n");
    EXPECT_EQ(run_program({"/bin/cat", dir / "in.txt"}, {"", dir / "out.txt", false}), 0);
    EXPECT_EQ(read_file(dir / "out.txt"), "hello\n");
    // An argument is never split or interpreted.
    EXPECT_NE(run_program({"/bin/cat", dir / "in.txt; touch " + dir / "x"}), 0);
    EXPECT_FALSE(exists(dir / "x"));
    EXPECT_EQ(run_program({"/bin/false"}), 1);
    EXPECT_EQ(run_program({dir / "no_such_program"}), 127);
}
