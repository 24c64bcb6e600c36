// The qova program from its command line: argument checks, exit statuses and
// whole runs on the shared modelling cases and the cytochrome c fixture, and the
// parameters qova gives Tupex4.
#include "ModelAtoms.h"
#include "ModelRepair.h"
#include "OutsidePrograms.h"
#include "PipelineDriver.h"
#include "ResidueTables.h"
#include "QovaTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

using namespace qova_test;

TEST(QovaDriver, TooFewArgumentsPrintTheUsage)
{
    ScratchDir dir;
    EXPECT_EQ(run_qova({"a", "b", "c", "d", "e", "f", "0"}, dir / "log.txt"), qova::kRunFailed);
    const auto lines = lines_of(dir / "log.txt");
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines[0], " QOVA is a protrein comparative modeling tool with the following format: ");
    EXPECT_EQ(lines[1], std::string(82, '*'));
    EXPECT_EQ(lines[9], "        num_iterations: the number of iterations of sampling points, a whole number from 0 to 500");
    EXPECT_EQ(lines[10], "        variance: the variance of sampling points ");
    EXPECT_EQ(lines[14],
              "            1) 0: using the default number, # iterations = 1000 / # unfixed residues, kept within 20 to 100");
    EXPECT_EQ(lines[11], "");
    EXPECT_EQ(lines[22].substr(0, 22), "  for example: ./qova ");
    EXPECT_EQ(lines[23], "");
}

TEST(QovaDriver, IterationsAndVarianceAreChecked)
{
    const struct {
        const char* iterations;
        const char* variance;
        const char* message;  // nullptr: accepted, the run reaches the folder checks
    } cases[] = {
        {"-1", "d", "The parameter setting the number of iterations should be between 0 and 500!"},
        {"501", "s", "The parameter setting the number of iterations should be between 0 and 500!"},
        {"0", "D", "The parameter setting the variance should be \"d\" or \"s\"!"},
        {"abc", "d",
         "The parameter setting the number of iterations should be a plain decimal number between 0 and 500, not "
         "\"abc\""},
        {"500", "s", nullptr},
    };
    for (const auto& c : cases) {
        QovaRun run;
        run.qova(run.out / "missing/", "none.pir", "T1", c.iterations, c.variance);
        EXPECT_EQ(run.status, qova::kRunFailed) << c.iterations << " " << c.variance;
        if (c.message) {
            EXPECT_EQ(run.printed, std::string(c.message) + "\n");
        } else {
            EXPECT_EQ(run.printed, "the input folder does not exist: " + run.out / "missing/\n");
        }
    }
}

TEST(QovaDriver, NinthArgumentAndUnsafeTargetAreRefused)
{
    ScratchDir out, app;
    lay_out_app_dir(app.path());
    const std::string input = fixture_input_dir();
    EXPECT_EQ(run_qova({input, "cytc.pir", "1yeb_", out.path(), app.path(), "/usr/bin/", "0", "d", "extra"},
                       out / "log.txt"),
              qova::kRunFailed);
    EXPECT_EQ(read_file(out / "log.txt"), "too many arguments: qova takes eight, and the first extra one is \"extra\"\n");
    EXPECT_EQ(run_qova({input, "cytc.pir", "../1yeb_", out.path(), app.path(), "/usr/bin/", "0", "d"},
                       out / "log.txt"),
              qova::kRunFailed);
    EXPECT_EQ(read_file(out / "log.txt"),
              "the target identifier is not a plain name: ../1yeb_\n");
    EXPECT_EQ(files_under(out.path()).size(), 1u) << "only the log";
}

TEST(QovaDriver, MissingTemplateEndsTheRun)
{
    QovaRun run;
    run.qova(fixture_input_dir(), "missing_template.pir", "1yeb_");
    EXPECT_EQ(run.status, qova::kRunFailed);
    EXPECT_TRUE(run.said("cannot open the template file " + fixture_input_dir() + "9xyzA.atm: No such file or directory"))
        << run.printed;
    EXPECT_FALSE(exists(run.out / "1yeb__align.pir")) << "the missing template is found before the stages";
}

// A program folder without tools/TMscore, which every program folder holds, is named as
// the wrong folder, with the folder it should be; a program missing from a program
// folder is named itself.
TEST(QovaDriver, MissingOutsideProgramsEndTheRunClearly)
{
    const std::string wrong_folder = " holds no tools/TMscore: give qova's program folder, the one that holds "
                                     "tools/TMscore, tools/calRW/calRW and tools/pulchra_306/pulchra (lib/qova in an "
                                     "installation, build/release/app in a build)";
    const struct {
        const char* missing;  // inside the laid-out installation folder, R, or the installation's root given
    } cases[] = {{"tools/TMscore"}, {"tools/calRW"}, {"R"}, {"installation root"}};
    for (const auto& c : cases) {
        QovaRun run;
        run.lay_out();
        std::string message = "cannot run " + run.app / c.missing + ": the program is missing or not executable\n";
        if (std::string(c.missing) == "R") {
            run.R_dir = run.out / "no_r/";
            message = "cannot run " + run.R_dir + "R: the program is missing or not executable\n";
        } else if (std::string(c.missing) == "tools/calRW") {
            std::filesystem::remove(run.app / c.missing);
            message = "cannot run " + run.app / "tools/calRW/calRW: the program is missing or not executable\n";
        } else if (std::string(c.missing) == "tools/TMscore") {
            std::filesystem::remove(run.app / c.missing);
            message = "the program folder " + run.app.path() + wrong_folder + "\n";
        } else {
            // The program folder one level down, as an installation lays it out.
            const std::string installed = run.app / "lib/qova/";
            std::filesystem::create_directories(installed);
            std::filesystem::rename(run.app / "tools", installed + "tools");
            message = "the program folder " + run.app.path() + wrong_folder + ": here that is " + installed + "\n";
        }
        run.qova(fixture_input_dir(), "cytc.pir", "1yeb_");
        EXPECT_EQ(run.status, qova::kRunFailed) << c.missing;
        EXPECT_EQ(run.printed, message) << run.printed;
        EXPECT_FALSE(exists(run.out / "1yeb__align.pir"));
    }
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

struct ModelResidue {
    int number = 0;
    std::string name;
    std::set<std::string> atoms;
    qova::Position alpha;
};

std::vector<ModelResidue> residues_of(const std::string& model)
{
    std::vector<ModelResidue> residues;
    for (const auto& line : lines_of(model)) {
        if (!qova::is_atom_record(line) || line.size() < 54)
            continue;
        const int number = qova::atom_residue(line);
        if (residues.empty() || residues.back().number != number)
            residues.push_back({number, line.substr(17, 3), {}, {}});
        std::string name = line.substr(12, 4);
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        residues.back().atoms.insert(name);
        if (name == "CA")
            residues.back().alpha = qova::atom_position(line);
    }
    return residues;
}

std::string gap_free_target(const std::string& alignment)
{
    const auto lines = lines_of(alignment);
    std::string sequence = lines.size() >= 4 ? lines[lines.size() - 2] : "";
    while (!sequence.empty() && sequence.back() == '*')
        sequence.pop_back();
    return sequence;
}

// Every case runs through all stages: the final model holds every target residue in
// order, numbered from 1, with a complete backbone; consecutive C-alpha atoms lie
// 3.5 to 4.5 apart except where the run names a break; and the model is at least as
// good as the best template but for a small margin. Draws come from the repeatable
// stand-in for R.
class QovaCases : public testing::TestWithParam<Case> {};

TEST_P(QovaCases, BuildsTheBackboneModel)
{
    const Case c = GetParam();
    QovaRun run;
    run.qova(case_input(c), c.aln, c.target);
    EXPECT_EQ(run.status, qova::kRunComplete) << run.printed;
    for (const char* line : {"handling templates is done", "dividing domains is done", "combining domains is done",
                             "checking model is done", "the missing backbone has been built",
                             "the missing sidechain has been built"})
        EXPECT_TRUE(run.said(line)) << line << "\n" << run.printed;
    EXPECT_FALSE(run.said("generating small gaps failed!")) << run.printed;
    const std::string id = c.target;
    for (const auto& line : lines_of(run.out / id + "_align.pir"))
        EXPECT_EQ(line.find_first_of("*"), std::string::npos) << line;

    const std::string model = run.out / id + ".pdb";
    const std::string target = gap_free_target(run.out / id + "_align.pir");
    const auto residues = residues_of(model);
    ASSERT_EQ(residues.size(), target.size());
    for (std::size_t i = 0; i < residues.size(); ++i) {
        EXPECT_EQ(residues[i].number, static_cast<int>(i) + 1);
        EXPECT_EQ(residues[i].name, qova::residue_name_transfer(target[i])) << residues[i].number;
        for (const char* atom : {"N", "CA", "C", "O"})
            EXPECT_TRUE(residues[i].atoms.count(atom)) << atom << " of residue " << residues[i].number;
        if (i + 1 < residues.size()) {
            const float d = qova::distance(residues[i].alpha, residues[i + 1].alpha);
            if (d < 3.5f || d > 4.5f) {
                EXPECT_NE(run.printed.find("chain break between residues " + std::to_string(i + 1) + " and " +
                                           std::to_string(i + 2) + ": "),
                          std::string::npos)
                    << "unreported break of " << d << " after residue " << i + 1;
            }
        }
    }

    std::vector<qova::point3> alphas;
    for (const auto& r : residues)
        alphas.push_back({r.alpha.x, r.alpha.y, r.alpha.z, r.number});
    EXPECT_TRUE(qova::model_passes(alphas));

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

// When Tupex4 is missing, fails or cannot read its library, the rebuilt backbone is
// the final model, with its own status; when the backbone cannot be rebuilt, the
// C-alpha model is, with another. Either way the run names the program and why.
TEST(QovaDriver, FallBacksOfTheLastPrograms)
{
    const struct {
        const char* name;
        Tupex tupex;
        bool library;
        bool backbone_builder;
        int status;
        const char* final_copy_of;  // suffix after the target identifier
        const char* why;            // the line after the failure, with <app> for the program folder
        const char* why_ends = nullptr;  // with it, `why` is how that line begins, this how it ends
    } cases[] = {
        {"Tupex4 missing", Tupex::missing, true, true, qova::kOnlyBackboneModel, "_complete.rebuilt.pdb",
         "cannot run <app>tools/tupex/Tupex4: the program is missing or not executable"},
        {"Tupex4 failing", Tupex::failing, true, true, qova::kOnlyBackboneModel, "_complete.rebuilt.pdb",
         "<app>tools/tupex/Tupex4 ended with status 3: cannot read the input"},
        // Tupex4's reason is cut to its last characters, of which the folder's path takes
        // more or fewer as the temporary folder lies.
        {"library missing", Tupex::copied, false, true, qova::kOnlyBackboneModel, "_complete.rebuilt.pdb",
         "<app>tools/tupex/Tupex4 ended with status 1: ...",
         "\" and beside the parameter file, in \"<app>tools/tupex\"; set FilePath to the library's path"},
        {"backbone builder missing", Tupex::missing, true, false, qova::kOnlyCalphaModel, "_complete.pdb",
         "cannot run <app>tools/pulchra_306/pulchra: the program is missing or not executable"},
    };
    for (const auto& c : cases) {
        QovaRun run;
        run.tupex = c.tupex;
        run.lay_out();
        if (!c.library)
            std::filesystem::remove(run.app / "tools/tupex/bbDepRotLib.bin");
        if (!c.backbone_builder)
            std::filesystem::remove(run.app / "tools/pulchra_306");
        run.qova(fixture_input_dir(), "single.pir", "1yeb_");
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.printed;
        const auto in_app = [&run](std::string text) {
            for (std::size_t at; (at = text.find("<app>")) != std::string::npos;) text.replace(at, 5, run.app.path());
            return text;
        };
        const std::string why = in_app(c.why);
        const std::string why_ends = c.why_ends == nullptr ? "" : in_app(c.why_ends);
        const std::size_t line = run.printed.find("\n" + why);
        const std::size_t line_end = run.printed.find('\n', line + 1);
        EXPECT_TRUE(line != std::string::npos &&
                    run.printed.substr(line + 1, line_end - line - 1).ends_with(c.why_ends == nullptr ? why : why_ends))
            << c.name << "\n" << run.printed;
        EXPECT_EQ(run.said("the missing backbone can not be built"), !c.backbone_builder) << c.name;
        EXPECT_EQ(run.said("the missing sidechain can not be built"), c.backbone_builder) << c.name;
        EXPECT_EQ(run.said("the final model is the rebuilt backbone without side chains"), c.backbone_builder);
        EXPECT_FALSE(run.said("the missing sidechain has been built")) << c.name;
        EXPECT_EQ(read_file(run.out / "1yeb_.pdb"), read_file(run.out / "1yeb_" + c.final_copy_of)) << c.name;
        EXPECT_FALSE(read_file(run.out / "1yeb_.pdb").empty()) << c.name;
    }
}

// One whole run with the real R: the refinement and the inner gap draw from it.
TEST(QovaDriver, RunsWithTheRealR)
{
    QovaRun run;
    run.R_dir = real_r_dir();
    ASSERT_TRUE(exists(run.R_dir + "R")) << "R is missing: install r-base-core and r-cran-mass (./test.sh does)";
    run.qova(fixture_input_dir(), "inner_gap.pir", "1yeb_", "1", "s");
    EXPECT_EQ(run.status, qova::kRunComplete) << run.printed;
    EXPECT_TRUE(run.said("generating small gaps is done")) << run.printed;
    // R with MASS drew the candidates: no inner residue needed the fall-back.
    EXPECT_EQ(run.printed.find("no drawn position fits"), std::string::npos) << run.printed;
    EXPECT_NE(run.printed.find("find a PC\n"), std::string::npos);
    EXPECT_EQ(residues_of(run.out / "1yeb_.pdb").size(), gap_free_target(run.out / "1yeb__align.pir").size());
    const float modelled = tm_score(run.out / "1yeb_.pdb", fixture_native(), run.out / "tm.txt");
    EXPECT_GT(modelled, 0.9f);
}

namespace {

// The values of a parameter file by "section/key", blanks around keys and values and
// comment lines left out.
std::map<std::string, std::string> parameter_values(const std::string& file)
{
    const auto trimmed = [](std::string text) {
        text.erase(0, text.find_first_not_of(" \t\r"));
        text.erase(text.find_last_not_of(" \t\r") + 1);
        return text;
    };
    std::map<std::string, std::string> values;
    std::string section;
    for (const auto& raw : lines_of(file)) {
        const std::string line = trimmed(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line[0] == '[') {
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        const auto equals = line.find('=');
        values[section + "/" + trimmed(line.substr(0, equals))] =
            equals == std::string::npos ? "" : trimmed(line.substr(equals + 1));
    }
    return values;
}

std::vector<std::string> atom_records(const std::string& model)
{
    std::vector<std::string> atoms;
    for (const auto& line : lines_of(model))
        if (qova::is_atom_record(line))
            atoms.push_back(line);
    return atoms;
}

}  // namespace

// qova's side chains are Tupex4's own: the parameter file of the program folder holds
// every key of the shipped file with its value, naming the library beside it; and
// Tupex4 given the shipped file packs the run's backbone model as the run did.
TEST(QovaDriver, SideChainsUseTheShippedParameters)
{
    const std::string folder = std::string(QOVA_APP_DIR) + "tools/tupex/";
    if (!exists(folder + "Tupex4"))
        GTEST_SKIP() << "this build has no Tupex4 program, so qova's program folder has none";
    const auto shipped = parameter_values(QOVA_SHIPPED_PARAMETERS);
    const auto used = parameter_values(folder + "Tupex4.ini");
    ASSERT_GT(shipped.size(), 100u) << QOVA_SHIPPED_PARAMETERS;
    for (const auto& [key, value] : shipped) {
        const auto it = used.find(key);
        ASSERT_NE(it, used.end()) << key << " is missing from " << folder << "Tupex4.ini";
        if (key == "RotLib/FilePath") {
            EXPECT_EQ(it->second, "bbDepRotLib.bin");
            EXPECT_TRUE(exists(folder + it->second));
        } else {
            EXPECT_EQ(it->second, value) << key;
        }
    }
    EXPECT_EQ(used.size(), shipped.size());

    QovaRun run;
    run.qova(fixture_input_dir(), "single.pir", "1yeb_");
    ASSERT_EQ(run.status, qova::kRunComplete) << run.printed;
    const int own =
        qova::run_program({folder + "Tupex4", "-p", TUPEX_PARAMETER_FILE, "-i", run.out / "1yeb__complete.rebuilt.pdb",
                           "-o", run.out / "own.pdb"},
                          {"", run.out / "own.txt", false});
    ASSERT_EQ(own, 0) << read_file(run.out / "own.txt");
    EXPECT_EQ(atom_records(run.out / "own.pdb"), atom_records(run.out / "1yeb__complete_Tupex.pdb"));
}
