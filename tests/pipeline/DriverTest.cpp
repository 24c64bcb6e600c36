// The qova program from its command line: argument checks, exit statuses and
// whole runs on the shared modelling cases and the cytochrome c fixture.
#include "ModelAtoms.h"
#include "ModelRepair.h"
#include "OutsidePrograms.h"
#include "PipelineDriver.h"
#include "QovaTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace qova_test;

namespace {

struct QovaRun {
    ScratchDir out, app;
    int status = -1;
    std::string printed;

    void qova(const std::string& input_dir, const std::string& aln, const std::string& target,
              const std::string& iterations = "0", const std::string& variance = "d")
    {
        lay_out_app_dir(app.path());
        status = run_qova({input_dir, aln, target, out.path(), app.path(), "/usr/bin/", iterations, variance},
                          out / "log.txt");
        printed = read_file(out / "log.txt");
    }
    bool said(const std::string& line) const { return printed.find(line + "\n") != std::string::npos; }
};

}  // namespace

TEST(QovaDriver, TooFewArgumentsPrintTheUsage)
{
    ScratchDir dir;
    EXPECT_EQ(run_qova({"a", "b", "c", "d", "e", "f", "0"}, dir / "log.txt"), qova::kRunFailed);
    const auto lines = lines_of(dir / "log.txt");
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines[0], " QOVA is a protrein comparative modeling tool with the following format: ");
    EXPECT_EQ(lines[1], std::string(82, '*'));
    EXPECT_EQ(lines[10], "        variance: the variance of sampling points ");
    EXPECT_EQ(lines[11], "");
    EXPECT_EQ(lines[22].substr(0, 22), "  for example: ./qova ");
    EXPECT_EQ(lines[23], "");
}

TEST(QovaDriver, IterationsAndVarianceAreChecked)
{
    const struct {
        const char* iterations;
        const char* variance;
        const char* message;  // nullptr: accepted, the run reaches the template stage
    } cases[] = {
        {"-1", "d", "The parameter setting the number of iterations should be between 0 and 500!"},
        {"501", "s", "The parameter setting the number of iterations should be between 0 and 500!"},
        {"0", "D", "The parameter setting the variance should be \"d\" or \"s\"!"},
        {"abc", "d", nullptr},
        {"500", "s", nullptr},
    };
    for (const auto& c : cases) {
        QovaRun run;
        run.qova(run.out / "missing/", "none.pir", "T1", c.iterations, c.variance);
        EXPECT_EQ(run.status, qova::kRunFailed) << c.iterations << " " << c.variance;
        if (c.message) {
            EXPECT_EQ(run.printed, std::string(c.message) + "\n");
        } else {
            EXPECT_TRUE(run.said("cannot open the alignment file")) << run.printed;
            EXPECT_TRUE(run.said("something wrong in the templates! please check templates!")) << run.printed;
        }
    }
}

TEST(QovaDriver, NinthArgumentIsIgnoredAndUnsafeTargetRefused)
{
    ScratchDir out, app;
    lay_out_app_dir(app.path());
    const std::string input = fixture_input_dir();
    EXPECT_EQ(run_qova({input, "cytc.pir", "../1yeb_", out.path(), app.path(), "/usr/bin/", "0", "d", "extra"},
                       out / "log.txt"),
              qova::kRunFailed);
    const std::string printed = read_file(out / "log.txt");
    EXPECT_NE(printed.find("the identifier is not a plain name: ../1yeb_\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("something wrong in the templates!"), std::string::npos);
}

TEST(QovaDriver, MissingTemplateEndsTheRun)
{
    QovaRun run;
    run.qova(fixture_input_dir(), "missing_template.pir", "1yeb_");
    EXPECT_EQ(run.status, qova::kRunFailed);
    EXPECT_TRUE(run.said("cannot open the template file")) << run.printed;
    EXPECT_TRUE(run.said("something wrong in the templates! please check templates!"));
}

// Every real case runs through the template and division stages; without a
// backbone builder the C-alpha model is the final model.
struct Case {
    const char* name;
    const char* folder;  // empty: the cytochrome c fixture
    const char* aln;
    const char* target;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

std::string case_input(const Case& c)
{
    return c.folder[0] ? shared_case_input_dir(c.folder) : fixture_input_dir();
}

std::string case_native(const Case& c)
{
    return c.folder[0] ? std::string(TUPEX_SHARED_DIR) + "/data/modelling/" + c.folder + "/reference/native.pdb"
                       : fixture_native();
}

// The TM-score of a model against the native, from the Debian TMscore.
float tm_score(const std::string& model, const std::string& native, const std::string& report)
{
    qova::run_program({"/usr/bin/TMscore", model, native}, {"", report, false});
    float score = -1.0f;
    for (const auto& line : lines_of(report))
        if (line.rfind("TM-score    =", 0) == 0)
            score = std::stof(line.substr(14, 6));
    return score;
}

std::vector<qova::point3> alpha_carbons(const std::string& model)
{
    std::vector<qova::point3> atoms;
    for (const auto& line : lines_of(model))
        if (qova::is_atom_record(line) && qova::atom_name(line) == "CA") {
            const qova::Position p = qova::atom_position(line);
            atoms.push_back({p.x, p.y, p.z, qova::atom_residue(line)});
        }
    return atoms;
}

// Every case runs through all stages that exist: each domain gets its C-alpha
// model, the joined and repaired model is at least as good as the best template
// but for a small margin, and without a backbone builder it is the final model.
class QovaCases : public testing::TestWithParam<Case> {};

TEST_P(QovaCases, BuildsTheCalphaModel)
{
    const Case c = GetParam();
    QovaRun run;
    run.qova(case_input(c), c.aln, c.target);
    EXPECT_EQ(run.status, qova::kOnlyCalphaModel) << run.printed;
    for (const char* line : {"handling templates is done", "dividing domains is done", "combining domains is done",
                             "checking model is done", "the missing backbone can not be built"})
        EXPECT_TRUE(run.said(line)) << line << "\n" << run.printed;
    const std::string id = c.target;
    for (const auto& line : lines_of(run.out / id + "_align.pir"))
        EXPECT_EQ(line.find_first_of("*"), std::string::npos) << line;

    const std::string model = run.out / id + ".pdb";
    EXPECT_EQ(read_file(model), read_file(run.out / id + "_complete.pdb"));
    const auto atoms = alpha_carbons(model);
    ASSERT_FALSE(atoms.empty());
    EXPECT_TRUE(qova::model_passes(atoms));

    float best_template = 0.0f;
    for (const auto& entry : std::filesystem::directory_iterator(run.out / id + "_temp1"))
        best_template = std::max(best_template, tm_score(entry.path().string(), case_native(c), run.out / "tm.txt"));
    const float modelled = tm_score(model, case_native(c), run.out / "tm.txt");
    EXPECT_GE(modelled, best_template - 0.03f) << "best template " << best_template;
}

INSTANTIATE_TEST_SUITE_P(
    Modelling, QovaCases,
    testing::Values(Case{"cytochrome", "", "cytc.pir", "1yeb_"},
                    Case{"cytochrome_inner_gap", "", "inner_gap.pir", "1yeb_"},
                    Case{"cytochrome_uncovered_tail", "", "uncovered_tail.pir", "1yeb_"},
                    Case{"cytochrome_two_domains", "", "two_domains.pir", "1yeb_"},
                    Case{"cytochrome_gap_domain", "", "gap_domain.pir", "1yeb_"},
                    Case{"cytochrome_single_template", "", "single.pir", "1yeb_"},
                    Case{"zinc_finger", "zinc_finger", "1zaaB.pir", "1zaaB"},
                    Case{"hiv_protease", "hiv_protease", "1hviA.pir", "1hviA"},
                    Case{"elastase", "elastase", "1bmaA.pir", "1bmaA"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
