// Consensus of superposed templates: centre and reference choice, masking,
// weighted positions, outliers and unfixed residues, and a whole domain built
// with a stand-in TMscore that reports fixed scores.
#include "Consensus.h"
#include "DomainDivision.h"
#include "ModelAtoms.h"
#include "QovaTestSupport.h"
#include "RunStopped.h"
#include "Tables.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qova;
using namespace qova_test;

namespace {

// The column after the last template holds each row's sum, and only that column is filled, because
// the centre is chosen from the sums alone. For three templates the sums go to column 3.
TmTable sums_of(const std::vector<float>& sums)
{
    TmTable tm(sums.size());
    for (std::size_t t = 0; t < sums.size(); ++t)
        tm.rows[t][sums.size()] = sums[t];
    return tm;
}

// One consensus row with the given template positions (all present).
ConsensusTable row_of(const std::vector<Position>& positions)
{
    // Each row has one slot more than there are templates; average_positions writes the consensus
    // there, so four templates put it at index 4. Status 1 marks a template as present at this
    // position.
    ConsensusTable table(1, positions.size());
    for (std::size_t t = 0; t < positions.size(); ++t)
        table.rows[0][t] = {positions[t].x, positions[t].y, positions[t].z, 1.0f, 0.0f};
    return table;
}

}  // namespace

TEST(QovaConsensus, CentreIsTheLastOfTheHighestRowSums)
{
    // Templates 1 and 2 tie at 2.4 and the later one wins. The same rule holds when all sums are
    // 0, as happens when no two templates share a position.
    EXPECT_EQ(choose_centre(sums_of({2.1f, 2.4f, 2.4f})), 2u);
    EXPECT_EQ(choose_centre(sums_of({0, 0})), 1u);
}

TEST(QovaConsensus, ReferenceIsTheBestPartnerOrTheMostSharing)
{
    const std::vector<std::string> ids{"p0", "p1", "cand"};
    TmTable tm(3);
    const std::string twelve(12, 'A');
    // The first template shares 10 positions with the candidate, the second 12.
    const std::vector<std::string> ten_twelve{std::string(10, 'A') + "--", twelve, twelve};
    // No partner is recorded yet, so the number of shared positions decides: 12 beats 10. With
    // equal numbers, in the next check, the first of the placed templates is taken.
    EXPECT_EQ(choose_reference(2, {0, 1}, tm, ids, ten_twelve), 1u);
    EXPECT_EQ(choose_reference(2, {0, 1}, tm, ids, {twelve, twelve, twelve}), 0u);
    // A recorded partner goes before the count: p0 is chosen although it shares only 10 positions
    // against 12.
    tm.partners[2] = "p0";
    EXPECT_EQ(choose_reference(2, {0, 1}, tm, ids, ten_twelve), 0u);
    tm.partners[2].clear();
    // The candidate covers only the last two positions and the others only the first two. With
    // nothing shared there is no reference, and the result is empty rather than an arbitrary
    // index.
    EXPECT_FALSE(choose_reference(2, {0, 1}, tm, ids, {"AA--", "AA--", "--AA"}));
}

TEST(QovaConsensus, MaskingHidesWhatBetterTemplatesCover)
{
    std::vector<std::string> aligned{"AAA---", "--AAAA", "A----A"};
    // Pairs of template index and weight, heaviest first. The last argument of
    // mask_covered_positions is a place in this order, not a template index: place 1 is template
    // 0.
    const WeightList order{{1, 3.0}, {0, 2.0}, {2, 1.0}};
    // Template 0 covers positions 0 to 2 and the heavier template 1 covers 2 to 5, so only
    // position 2 is hidden. The alignment is changed in place, which is why the order of the calls
    // matters.
    EXPECT_EQ(mask_covered_positions(aligned, order, 1), (std::vector<std::size_t>{2}));
    EXPECT_EQ(aligned[0], "AA----");
    // The third sees the second as masked already.
    EXPECT_EQ(mask_covered_positions(aligned, order, 2), (std::vector<std::size_t>{0, 5}));
    EXPECT_EQ(aligned[2], "------");
}

TEST(QovaConsensus, WeightedPositionsAndOutliers)
{
    // The same weights appear twice: the averaging takes them by template index, the outlier step
    // as an order from heaviest to lightest.
    const WeightList order{{0, 4.0}, {1, 3.0}, {2, 2.0}, {3, 1.0}};
    const std::vector<float> weights{4, 3, 2, 1};
    ConsensusTable table = row_of({{0, 0, 0}, {0.5f, 0, 0}, {0, 0.9f, 0}, {0, 0, 1.2f}});
    testing::internal::CaptureStdout();
    average_positions(table, weights);
    EXPECT_EQ(table.counts[0], 4);
    // Weighted mean with a total weight of 10: x is 3 * 0.5 / 10 = 0.15 and z is 1 * 1.2 / 10 =
    // 0.12.
    EXPECT_FLOAT_EQ(table.rows[0][4].x, 1.5f / 10);
    EXPECT_FLOAT_EQ(table.rows[0][4].z, 1.2f / 10);
    drop_outliers(table, order);
    // The template 1.2 away from the heaviest one is dropped, the one 0.9 away stays. Dropping
    // sets the status to -1 and lowers the count, but leaves the entry in its column, so the
    // indices of the others do not shift.
    EXPECT_EQ(table.counts[0], 3);
    EXPECT_EQ(table.rows[0][3].status, -1.0f);
    EXPECT_EQ(table.rows[0][2].status, 1.0f);

    // Two present templates: only the one earlier in weight order stays, however close.
    ConsensusTable pair = row_of({{0, 0, 0}, {0.1f, 0, 0}});
    average_positions(pair, {1, 2});
    drop_outliers(pair, {{1, 2.0}, {0, 1.0}});
    // The consensus has to be averaged again after a drop. The first pass gives x = 2 * 0.1 / 3,
    // about 0.067; with template 0 gone it is 0.1, the position of template 1 alone.
    average_positions(pair, {1, 2});
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(pair.counts[0], 1);
    EXPECT_EQ(pair.rows[0][0].status, -1.0f);
    EXPECT_FLOAT_EQ(pair.rows[0][2].x, 0.1f);
    // A residue held by a single remaining template counts as fixed.
    EXPECT_TRUE(unfixed_positions(pair).empty());
}

TEST(QovaConsensus, DisagreeingTemplatesLeaveTheResidueUnfixed)
{
    const float r = 0.35f;
    // Three equally weighted templates at the corners of an equilateral triangle around the
    // origin, so the mean is the origin and each lies one radius from it. The sides are radius *
    // 1.732: about 0.61 for 0.35 and 0.43 for 0.25.
    for (const auto& [radius, unfixed] : {std::pair{r, true}, std::pair{0.25f, false}}) {
        ConsensusTable table = row_of({{radius, 0, 0}, {-radius / 2, radius * 0.8660254f, 0},
                                       {-radius / 2, -radius * 0.8660254f, 0}});
        testing::internal::CaptureStdout();
        average_positions(table, {1, 1, 1});
        drop_outliers(table, {{0, 1.0}, {1, 1.0}, {2, 1.0}});
        average_positions(table, {1, 1, 1});
        testing::internal::GetCapturedStdout();
        // No template is dropped in either case, so the unfixed residue comes from the spread of
        // the three and not from a low count.
        EXPECT_EQ(table.counts[0], 3);
        EXPECT_EQ(unfixed_positions(table).size(), unfixed ? 1u : 0u) << radius;
    }
}

namespace {

// A stand-in TMscore: records its arguments, copies the first structure as the
// superposition and reports its score, or two scores of which the last counts.
const char* kFakeTmscore = R"sh(#!/bin/sh
echo "$@" >> "$(dirname "$0")/calls.txt"
if [ "$3" = "-o" ]; then grep '^ATOM' "$1" > "$4"; echo TER >> "$4"; echo "TM-score    = 0.9000  (d0= 1.00)"; exit 0; fi
echo "TM-score    = 0.1111  (d0= 1.00)"
echo "TM-score    = 0.7500  (d0= 1.00)"
)sh";

// Writes one CA atom per letter, 3.8 apart along x and moved as a whole by the shift. A dash
// writes no atom but still uses up its number, so "--AA" gives residues 3 and 4 and the numbering
// stays that of the target.
std::string template_file(const std::string& letters_present, float shift)
{
    std::string text;
    for (std::size_t p = 0; p < letters_present.size(); ++p) {
        if (letters_present[p] == '-')
            continue;
        const int number = static_cast<int>(p) + 1;
        text += atom_line(number, "CA", "ALA", number, 3.8f * static_cast<float>(p) + shift, 0, 0) + "\n";
    }
    return text + "END\n";
}

}  // namespace

// Builds domain 1 over the whole target from the given templates with the stand-in TMscore.
class QovaDomainBuilding : public testing::Test {
protected:
    void SetUp() override
    {
        // The tables are shared by the whole program, so they are emptied before and after each
        // test; otherwise the domains of one test would show up in the next.
        reset_tables();
        std::filesystem::create_directories(dir / "app/tools");
        write_file(dir / "app/tools/TMscore", kFakeTmscore);
        // The script is written as a plain file and must be made executable before it can be run.
        std::filesystem::permissions(dir / "app/tools/TMscore", std::filesystem::perms::owner_all);
        std::filesystem::create_directories(dir / "T1_temp1");
    }
    void TearDown() override { reset_tables(); }

    // Fills the tables by hand with one domain over the whole target, so that gen_domain can be
    // tested without a division before it. Template t is shifted by 0.2 * t, and the result is
    // what gen_domain returns, or 0 if the run stopped.
    int build(const std::vector<std::string>& ids, const std::vector<std::string>& aligned)
    {
        const std::string target(aligned[0].size(), 'A');
        for (std::size_t t = 0; t < ids.size(); ++t)
            write_file(dir / "T1_temp1/" + ids[t] + ".atm", template_file(aligned[t], 0.2f * static_cast<float>(t)));
        // The qualified name is needed because the local variable hides the function of the same
        // name.
        ModelTables& tables = qova::tables();
        tables.domain_regions = {{0, static_cast<int>(target.size()) - 1}};
        tables.temps = {ids};
        tables.aligned_seq = {aligned};
        tables.target_seq = target;
        testing::internal::CaptureStdout();
        int built = 0;
        try {
            built = divide_domains().gen_domain(dir.path(), "T1", dir / "T1_temp1/", "", dir / "app", "", target, 0,
                                                "d");
        } catch (const RunStopped& stop) {
            // The exception is turned into a test failure here, so that the capture below still
            // ends and the output stays available for messages.
            ADD_FAILURE() << stop.what();
        }
        printed = testing::internal::GetCapturedStdout();
        return built;
    }

    ScratchDir dir;
    std::string printed;
};

TEST_F(QovaDomainBuilding, ScoresWeighsSuperposesAndAverages)
{
    // t0 and t2 share no position; t1 covers all.
    ASSERT_EQ(build({"t0", "t1", "t2"}, {"AAAA----", "AAAAAAAA", "-----AAA"}), 1) << printed;

    const auto calls = lines_of(dir / "app/tools/calls.txt");
    ASSERT_EQ(calls.size(), 4u);  // pairs t0-t1 and t1-t2, then two superpositions
    // TMscore runs in the domain folder on copies under short names, which it can always open.
    EXPECT_EQ(calls[0], "tm_first.pdb tm_second.pdb -a");
    EXPECT_EQ(calls[3], "tm_first.pdb tm_second.pdb -o tm_superposed.txt -a");
    EXPECT_NE(printed.find("Template t0 score: 0.75\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Template t1 score: 1.5\n"), std::string::npos);
    EXPECT_NE(printed.find("The center: t1\n"), std::string::npos);
    for (const auto& [path, content] : files_under(dir / "1"))
        EXPECT_EQ(path.find("/tm_"), std::string::npos) << path << " is left over";

    // One atom for each of the 8 target residues: residue 5 is covered by t1 alone and is still
    // built.
    const auto model = lines_of(dir / "1/d1.pdb");
    ASSERT_EQ(model.size(), 8u);
    EXPECT_EQ(model[0].substr(0, 30), "ATOM      1  CA  ALA     1    ");
    EXPECT_EQ(model[7].substr(0, 26), "ATOM      8  CA  ALA     8");
}

TEST_F(QovaDomainBuilding, TemplateWithoutReferenceKeepsItsOwnFrame)
{
    // Disjoint templates: after the centre is placed the other has no reference.
    ASSERT_EQ(build({"t0", "t1"}, {"AAA---", "---AAA"}), 1) << printed;
    // No pair shares a position, so all sums are 0 and the last template, t1, becomes the centre.
    // That leaves t0 as the one without a reference.
    EXPECT_NE(printed.find("t0 has no reference template and keeps its own frame\n"), std::string::npos) << printed;
    // Both templates still contribute, three residues each.
    EXPECT_EQ(lines_of(dir / "1/d1.pdb").size(), 6u);
}

TEST_F(QovaDomainBuilding, FailingTmscoreStopsTheRun)
{
    // Without TMscore the templates cannot be compared: no score of 0 is made up for them.
    std::filesystem::remove(dir / "app/tools/TMscore");
    // The templates overlap at the third and fourth positions, so they have to be compared and
    // TMscore is really needed.
    const std::vector<std::string> ids{"t0", "t1"}, aligned{"AAAA--", "--AAAA"};
    std::string alignment;
    for (std::size_t t = 0; t < ids.size(); ++t) {
        write_file(dir / "T1_temp1/" + ids[t] + ".atm", template_file(aligned[t], 0.0f));
        alignment += pir_record(ids[t], "structureX:" + ids[t] + ":1: :4: :x::-1.00:-1.00", aligned[t]);
    }
    // The target's record comes after those of the templates.
    alignment += pir_record("T1", "sequence:T1:1: :6: :x::-1.00:-1.00", "AAAAAA");
    write_file(dir / "T1_align.pir", alignment);
    testing::internal::CaptureStdout();
    try {
        divide_domains().divide_domain(dir.path(), "T1", dir / "T1_temp1/", dir / "T1_align.pir", dir / "app", "", 0,
                                       "d");
        ADD_FAILURE() << "templates compared without TMscore";
    } catch (const RunStopped& stop) {
        // The slash binds tighter than the plus, so the folder path is joined first and the text
        // is appended to it.
        EXPECT_EQ(std::string(stop.what()), "the structures cannot be compared: cannot run " + dir / "app" +
                                                "/tools/TMscore: the program is missing or not executable");
    }
    // Read after the catch, so that the capture ends whether or not the run stopped.
    printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.find("after generate domains"), std::string::npos) << printed;
}
