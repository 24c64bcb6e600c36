// Template scores, weights, their order and the choice of templates.
#include "QovaTestSupport.h"
#include "TemplateWeighting.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qova;

namespace {

// Checks the weighting functions on tables and lists small enough to work out by hand. table_of
// fills all scores before it calls finish_row on each row, and drops what that prints. The
// resulting TmTable goes to choose_templates together with a weight list in descending order and
// the aligned rows. In all of them a template is known by its index, so removing one has to shift
// the others.
TmTable table_of(const std::vector<std::vector<float>>& scores, const std::vector<std::string>& ids)
{
    TmTable tm(ids.size());
    for (std::size_t a = 0; a < ids.size(); ++a)
        for (std::size_t b = 0; b < ids.size(); ++b)
            tm.rows[a][b] = scores[a][b];
    testing::internal::CaptureStdout();
    for (std::size_t a = 0; a < ids.size(); ++a)
        tm.finish_row(a, ids);
    testing::internal::GetCapturedStdout();
    return tm;
}

}  // namespace

TEST(QovaWeighting, RowSumsAndBestPartners)
{
    const std::vector<std::string> ids{"a", "b", "c"};
    TmTable tm = table_of({{0, 0.5f, 0.7f}, {0.5f, 0, 0}, {0.7f, 0, 0}}, ids);
    EXPECT_FLOAT_EQ(tm.row_sum(0), 1.2f);
    EXPECT_FLOAT_EQ(tm.row_sum(1), 0.5f);
    EXPECT_EQ(tm.partners, (std::vector<std::string>{"c", "a", "a"}));

    tm.remove(0);
    EXPECT_EQ(tm.size(), 2u);
    EXPECT_EQ(tm.rows[0].size(), 4u);
    // With a gone, b and c move to indices 0 and 1, so this is now their mutual score, 0, and no
    // longer the 0.5 between a and b.
    EXPECT_FLOAT_EQ(tm.score(0, 1), 0.0f);
    tm.rows[0][3] = 0.0f;
    tm.partners[0].clear();
    testing::internal::CaptureStdout();
    tm.finish_row(0, {"b", "c"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Template b score: 0\n");
    EXPECT_EQ(tm.partners[0], "");  // no score above 0: no partner
}

TEST(QovaWeighting, WeightAddsItsFiveTerms)
{
    testing::internal::CaptureStdout();
    const double w = template_weight(1.5f, 3, "AC-", "ACD", 0.001);
    const std::string printed = testing::internal::GetCapturedStdout();
    // 1.5/2 + 2/3 + 2/2 + (5/12 + 10/12)/2 + e^-0.001
    EXPECT_NEAR(w, 0.75 + 2.0 / 3.0 + 1.0 + 0.625 + std::exp(-0.001), 1e-12);
    // The printed figures are running totals: 0.75, then 0.75 + 2/3 = 1.41667.
    EXPECT_EQ(printed.substr(0, 43), "temp_weight 1: 0.75\ntemp_weight 2: 1.41667\n");
    EXPECT_NE(printed.find("temp_weight 5: "), std::string::npos);
}

TEST(QovaWeighting, ExchangeSortFixesTheOrderOfTies)
{
    WeightList weights{{0, 1.0}, {1, 1.0}, {2, 2.0}};
    exchange_sort_descending(weights);
    // Template 2 swaps places with template 0, which lands behind its equal, 1. A stable sort
    // would give 2, 0, 1 instead.
    EXPECT_EQ(weights, (WeightList{{2, 2.0}, {1, 1.0}, {0, 1.0}}));
}

TEST(QovaWeighting, TemplatesAgreeingWithTheBestOrAddingCoverageAreKept)
{
    const std::vector<std::string> ids{"best", "second", "third"};
    const std::vector<std::string> aligned{"AAAA", "AA--", "-AAA"};
    const WeightList order{{0, 3.0}, {1, 2.0}, {2, 1.0}};
    const struct {
        float third_vs_best;
        bool kept;
    } cases[] = {{0.75f, true}, {0.7499f, false}};
    for (const auto& c : cases) {
        const TmTable tm = table_of({{0, 0.1f, c.third_vs_best}, {0.1f, 0, 0}, {c.third_vs_best, 0, 0}}, ids);
        // The second template scores 0.1 against the best and covers nothing new, so it is
        // dropped; 0.75 is just enough for the third.
        EXPECT_EQ(choose_templates(tm, order, aligned), (std::vector<bool>{true, false, c.kept})) << c.third_vs_best;
    }
    // A template that covers a position nobody kept covers stays.
    const TmTable tm = table_of({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, ids);
    EXPECT_EQ(choose_templates(tm, order, {"AA--", "A---", "--A-"}), (std::vector<bool>{true, false, true}));
}

TEST(QovaWeighting, RemovalRenumbersTheSortedList)
{
    WeightList weights{{2, 3.0}, {0, 2.0}, {3, 1.5}, {1, 1.0}};
    remove_from_weights(weights, 1);
    // Indices above the removed 1 drop by one (2 to 1, 3 to 2), while 0, the weights and their
    // order stay.
    EXPECT_EQ(weights, (WeightList{{1, 3.0}, {0, 2.0}, {2, 1.5}}));
}
