// Reading lines and numbers, rounding and writing coordinates, residue tables,
// identifier checks and the start of outside programs.
#include "Coordinates.h"
#include "Identifiers.h"
#include "OutsidePrograms.h"
#include "QovaTestSupport.h"
#include "ResidueTables.h"
#include "RunStopped.h"
#include "TextInput.h"
#include "TmScoreOutput.h"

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
