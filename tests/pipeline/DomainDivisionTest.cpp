// Domain division: coverage, gap domains, both merge passes, the e-value of
// comment lines and the division report.
#include "DomainDivision.h"
#include "QovaTestSupport.h"
#include "Tables.h"

#include <gtest/gtest.h>

using namespace qova;
using namespace qova_test;

namespace {

// The default comment lets tests that do not look at e-values give only an id and a sequence.
struct Template {
    std::string id, sequence, comment = "C;query_length:0";
};

// Divides a gap-free alignment of the templates against an all-alanine target.
class Division : public testing::Test {
protected:
    // The division leaves its results in tables shared by all tests, so they are emptied on both
    // sides of each one.
    void SetUp() override { reset_tables(); }
    void TearDown() override { reset_tables(); }

    // Writes the templates in the given order and the target last, then runs the division on that
    // file. The return value only tells whether the alignment could be read: a target without any
    // domain still gives 1. The results themselves are found in the tables.
    int divide(const std::vector<Template>& templates, std::size_t length)
    {
        std::string alignment;
        for (const auto& t : templates)
            alignment += pir_record(t.id, "structureX:" + t.id + ":1: :1: :x::-1.00:-1.00", t.sequence + "*", t.comment);
        alignment += pir_record("T1", "sequence:T1:1: :1: :x::-1.00:-1.00", std::string(length, 'A') + "**");
        write_file(dir / "T1_align.pir", alignment);
        testing::internal::CaptureStdout();
        const int result = divide_domains().divide(dir.path(), "T1", dir / "T1_temp1/", dir / "T1_align.pir");
        printed = testing::internal::GetCapturedStdout();
        return result;
    }

    // First and last position of each domain, counted from 0 and both included: a domain over 34
    // positions is {0, 33}.
    std::vector<std::array<int, 2>> regions() const { return tables().domain_regions; }

    ScratchDir dir;
    std::string printed;
};

std::string run(char c, std::size_t n)
{
    return std::string(n, c);
}

}  // namespace

TEST_F(Division, FourteenUncoveredPositionsStayInsideTheDomain)
{
    // 14 is the longest uncovered stretch that does not form a gap domain; the next test has 15.
    // The dashes stay in the template's row, so its length still equals that of the domain.
    ASSERT_EQ(divide({{"t1", run('A', 10) + run('-', 14) + run('A', 10)}}, 34), 1);
    EXPECT_EQ(regions(), (std::vector<std::array<int, 2>>{{0, 33}}));
    EXPECT_EQ(tables().aligned_seq[0][0], run('A', 10) + run('-', 14) + run('A', 10));
    EXPECT_EQ(tables().target_seq, run('A', 34));
}

TEST_F(Division, FifteenUncoveredPositionsFormAGapDomainJoinedToItsNeighbour)
{
    // Different templates on both sides: the gap joins the domain before it.
    ASSERT_EQ(divide({{"t1", run('A', 10) + run('-', 25)}, {"t2", run('-', 25) + run('A', 10)}}, 35), 1);
    // Positions 10 to 24 are uncovered. They go to the first domain, whose row becomes 10 letters
    // and 15 dashes, while the second keeps just its own 10 positions.
    EXPECT_EQ(regions(), (std::vector<std::array<int, 2>>{{0, 24}, {25, 34}}));
    EXPECT_EQ(tables().temps, (std::vector<std::vector<std::string>>{{"t1"}, {"t2"}}));
    EXPECT_EQ(tables().aligned_seq[0][0], run('A', 10) + run('-', 15));
    EXPECT_EQ(tables().aligned_seq[1][0], run('A', 10));

    // At the start of the target the gap joins the domain after it.
    reset_tables();
    // There is no domain before position 0, so the 15 uncovered positions can only go forward.
    ASSERT_EQ(divide({{"t1", run('-', 15) + run('A', 5)}}, 20), 1);
    EXPECT_EQ(regions(), (std::vector<std::array<int, 2>>{{0, 19}}));
    EXPECT_EQ(tables().aligned_seq[0][0], run('-', 15) + run('A', 5));
}

TEST_F(Division, UncoveredTailJoinsTheLastDomain)
{
    // A tail of 14 is too short for a gap domain, yet it must not be lost: the last domain is
    // extended to the end of the target.
    ASSERT_EQ(divide({{"t1", run('A', 10) + run('-', 14)}}, 24), 1);
    EXPECT_EQ(regions(), (std::vector<std::array<int, 2>>{{0, 23}}));
    EXPECT_EQ(tables().aligned_seq[0][0], run('A', 10) + run('-', 14));
}

TEST_F(Division, DomainsSharingATemplateMergeAcrossAGap)
{
    // A = {t1, t2} at 0-9, a gap of 15, B = {t1, t3} at 25-34.
    ASSERT_EQ(divide({{"t1", run('A', 10) + run('-', 15) + run('A', 10)},
                      {"t2", run('A', 10) + run('-', 25)},
                      {"t3", run('-', 25) + run('C', 10)}},
                     35),
              1);
    // The shared t1 joins both sides and the gap between them into one domain.
    EXPECT_EQ(regions(), (std::vector<std::array<int, 2>>{{0, 34}}));
    // Each template is listed once, although t1 was in both parts. Rows are cut anew over the
    // merged range, so t2 and t3 get dashes where they have no residue, and t3 keeps its own
    // letters, not the target's.
    EXPECT_EQ(tables().temps[0], (std::vector<std::string>{"t1", "t2", "t3"}));
    EXPECT_EQ(tables().aligned_seq[0],
              (std::vector<std::string>{run('A', 10) + run('-', 15) + run('A', 10), run('A', 10) + run('-', 25),
                                        run('-', 25) + run('C', 10)}));
    const std::string report = read_file(dir / "T1.txt");
    // Starts with a line break so that the digits match only from the beginning of a row: 1 for a
    // covered position, 0 for an uncovered one. A blank row, the range and its templates follow.
    std::string coverage_line = "\n";
    coverage_line += run('1', 10) + run('0', 15) + run('1', 10) + "\n\n0-34\nt1 ";
    EXPECT_NE(report.find(coverage_line), std::string::npos) << report;
}

TEST_F(Division, ADomainOfNewTemplatesThatTakesInAnOldOneIsJoined)
{
    // t1 covers 0-9; t2 alone opens a domain at 10 and t1 appears again at 15.
    ASSERT_EQ(divide({{"t1", run('A', 10) + run('-', 5) + run('A', 5)}, {"t2", run('-', 10) + run('A', 10)}}, 20), 1);
    // Every position is covered here, so no gap takes part: the domain opened at 10 is joined
    // because t1, known from the first one, returns at 15.
    EXPECT_EQ(regions(), (std::vector<std::array<int, 2>>{{0, 19}}));
    EXPECT_EQ(tables().aligned_seq[0],
              (std::vector<std::string>{run('A', 10) + run('-', 5) + run('A', 5), run('-', 10) + run('A', 10)}));
}

TEST_F(Division, TargetWithoutCoveredPositionHasNoDomain)
{
    // One length below the 15 positions of a gap domain and one above it: with no neighbour to
    // join, neither leaves a domain behind.
    for (std::size_t length : {5u, 20u}) {
        reset_tables();
        ASSERT_EQ(divide({{"t1", run('-', length)}}, length), 1);
        EXPECT_TRUE(regions().empty()) << length;
        EXPECT_TRUE(tables().temps.empty());
    }
}

TEST_F(Division, EvaluesFromCommentLines)
{
    const std::string marker = "(original info";
    // The e-value is the fourth field between tabs, after "= x", "id" and "42".
    const std::string fields = " = x\tid\t42\t2.5e-5\tmore";
    ASSERT_EQ(divide({{"q", "A", "C;query_length:1 " + marker + fields},
                      {"tm", "A", "C;template " + marker + " first " + marker + fields},
                      {"other", "A", marker + " at start " + marker + fields},
                      {"plain", "A", "C; no markers here"},
                      {"short", "A", "C;template " + marker + " only once"},
                      {"cut", "A", "C;x " + marker + " =\tonly\ttwo"},
                      {"none", "A", "C;x " + marker + fields.substr(0, 10) + "\tword\t"}},
                     1),
              1);
    // 0.001 stands in wherever no value is taken: a query_length comment even with complete
    // fields, no marker, or too few fields. A fourth field that is there but is not a number, such
    // as "word", gives 0 instead.
    const auto& e = tables().evalue;
    EXPECT_DOUBLE_EQ(e.at("q"), 0.001);
    EXPECT_DOUBLE_EQ(e.at("tm"), 2.5e-5);
    EXPECT_DOUBLE_EQ(e.at("other"), 2.5e-5);
    EXPECT_DOUBLE_EQ(e.at("plain"), 0.001);
    EXPECT_DOUBLE_EQ(e.at("short"), 0.001);
    EXPECT_DOUBLE_EQ(e.at("cut"), 0.001);
    EXPECT_DOUBLE_EQ(e.at("none"), 0.0);
    // The target's own record gets no e-value.
    EXPECT_EQ(e.count("T1"), 0u);
    EXPECT_NE(printed.find("evalue tm: 2.5e-05\n"), std::string::npos) << printed;
}

TEST_F(Division, MissingAlignmentLeavesTheTablesEmpty)
{
    // Calls the division directly, because the helper would first write an alignment file.
    testing::internal::CaptureStdout();
    EXPECT_EQ(divide_domains().divide(dir.path(), "T1", "", dir / "none.pir"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "cannot open the alignment file\n");
    EXPECT_TRUE(tables().covered.empty());
}
