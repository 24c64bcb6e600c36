// Refinement of unfixed residues: the iteration count and the temperature test,
// the spread of the draws, the clash report, reading R's and calRW's output, and
// trying sampled positions in a model.
#include "Annealing.h"
#include "ClashReport.h"
#include "FileSystem.h"
#include "ModelEnergy.h"
#include "QovaTestSupport.h"
#include "RSampling.h"
#include "RunStopped.h"
#include "SampledPoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <random>

using namespace qova;
using namespace qova_test;

TEST(QovaAnnealing, IterationCount)
{
    const struct {
        int num_iterations, unfixed, expected;
    } cases[] = {{0, 1, 100}, {0, 10, 100}, {0, 40, 25}, {0, 60, 20}, {3, 60, 180}, {1, 1, 1}, {500, 2, 1000}};
    for (const auto& c : cases)
        EXPECT_EQ(annealing_iterations(c.num_iterations, c.unfixed), c.expected)
            << c.num_iterations << " x " << c.unfixed;
}

TEST(QovaAnnealing, TemperatureTest)
{
    const struct {
        const char* name;
        float old_energy, new_energy;
        int temperature, iterations, iteration;
        bool accepted;
        float t;  // NAN: no test value (the energy got lower)
        int next;
    } cases[] = {
        {"lower energy", -100, -120, 10, 20, 1, true, NAN, 9},
        {"equal energy", -50, -50, 10, 20, 1, true, 1.0f, 9},
        {"rise of 20 at T 50", -100, -80, 50, 50, 1, true, std::exp(-0.4f), 46},
        {"rise of 10 at T 2", -100, -90, 2, 20, 3, false, std::exp(-5.0f), 0},
        {"step of 1 exactly", -100, -95, 30, 20, 4, true, std::exp(-5.0f / 30), 29},
        {"step of 1.2", -100, -94, 30, 20, 4, true, std::exp(-6.0f / 30), 28},
        {"one iteration doubles the step", -100, -96, 10, 1, 1, true, std::exp(-0.4f), 8},
        {"two iterations do not", -100, -96, 10, 2, 1, true, std::exp(-0.4f), 9},
    };
    for (const auto& c : cases) {
        const AnnealingStep step = anneal_step(c.old_energy, c.new_energy, c.temperature, c.iterations, c.iteration);
        EXPECT_EQ(step.accepted, c.accepted) << c.name;
        EXPECT_EQ(step.lower, std::isnan(c.t)) << c.name;
        if (!std::isnan(c.t)) {
            EXPECT_FLOAT_EQ(step.t, c.t) << c.name;
        }
        EXPECT_EQ(step.temperature, c.next) << c.name;
    }
}

TEST(QovaAnnealing, SpreadOfTheDraws)
{
    // Two present templates and one dropped; the consensus last.
    const std::vector<point1> row = {
        {1, 2, 3, 1, 0.5f}, {3, 2, 7, 1, 2.5f}, {50, 50, 50, -1, 99}, {2, 2, 5, 1, 0}};
    const DrawSpread d = draw_spread(row, "d");
    EXPECT_EQ((std::vector<float>{d.x, d.y, d.z, d.vx, d.vy, d.vz}), (std::vector<float>{2, 2, 5, 2.5f, 2.5f, 2.5f}));
    const DrawSpread s = draw_spread(row, "s");
    EXPECT_EQ((std::vector<float>{s.x, s.y, s.z, s.vx, s.vy, s.vz}), (std::vector<float>{2, 2, 5, 1, 0, 4}));
}

TEST(QovaAnnealing, ClashReportLabelsAndLimits)
{
    const float nearest_to_1_9 = 1.9f;  // the float nearest 1.9 lies just below it
    ASSERT_LT(static_cast<double>(nearest_to_1_9), 1.9);
    const struct {
        float d;
        const char* label;  // for consecutive atoms; nullptr: no line
    } cases[] = {{0.05f, "overlap: "},       {0.1f, "servere clash: "},        {1.0f, "servere clash: "},
                 {nearest_to_1_9, "servere clash: "}, {1.9001f, "clash: "}, {3.4999f, "clash: "},
                 {3.5f, nullptr},           {4.5f, nullptr},                  {4.51f, "chain broken: "}};
    for (const auto& c : cases) {
        const auto report = clash_report({{0, 0, 0}, {c.d, 0, 0}});
        if (!c.label) {
            EXPECT_TRUE(report.empty()) << c.d;
            continue;
        }
        ASSERT_EQ(report.size(), 1u) << c.d;
        EXPECT_EQ(report[0].rfind(std::string(c.label) + "1 <-> 2, dist = ", 0), 0u) << report[0];
    }
    // Atoms that are not consecutive are never broken; the counts separate the severe lines.
    const auto report = clash_report({{0, 0, 0}, {3.8f, 0, 0}, {0, 1.0f, 0}, {0, 30, 0}});
    EXPECT_EQ(report, (std::vector<std::string>{"servere clash: 1 <-> 3, dist = 1", "chain broken: 3 <-> 4, dist = 29"}));
    const ClashCounts counts = count_clashes(report);
    EXPECT_EQ(counts.all, 2);
    EXPECT_EQ(counts.severe, 1);
}

// Trial moves counted through the atoms near the moved ones give the counts of the
// whole report of the moved model, at the limits, for points that are not finite,
// and along a walk of kept and refused moves on a real chain.
TEST(QovaAnnealing, TrialMovesCountAsTheWholeReport)
{
    std::vector<Position> atoms;
    for (const auto& [x, y, z] : dev_alpha_carbons("1BMA", 'A'))
        atoms.push_back({x, y, z});
    ASSERT_GT(atoms.size(), 200u);
    const auto whole = [](const std::vector<Position>& model) { return count_clashes(clash_report(model)); };
    const auto shifted = [&atoms](std::size_t k, float dx) { return Position{atoms[k].x + dx, atoms[k].y, atoms[k].z}; };
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        std::vector<std::size_t> moved;
        std::vector<Position> to;
    } cases[] = {
        {"onto another atom", {3}, {atoms[40]}},
        {"1.9 in single precision from another", {3}, {shifted(40, 1.9f)}},
        {"just inside 3.5 of another", {3}, {shifted(40, 3.4999f)}},
        {"at 3.5 of another", {3}, {shifted(40, 3.5f)}},
        {"far from its chain neighbours", {100}, {{500, 500, 500}}},
        {"the last atom away", {atoms.size() - 1}, {{-500, 0, 0}}},
        {"not a number", {50}, {{std::nanf(""), 0, 0}}},
        {"infinite", {50}, {{inf, 0, 0}}},
        {"beyond every cell", {50}, {{1e30f, -1e30f, 0}}},
        {"two atoms to one place", {10, 11}, {atoms[60], atoms[60]}},
        {"two atoms apart", {10, 90}, {shifted(11, 2.0f), shifted(89, 3.0f)}},
    };
    for (const auto& c : cases) {
        ClashTally tally(atoms);
        ASSERT_EQ(tally.counts().all, whole(atoms).all);
        auto moved = atoms;
        for (std::size_t i = 0; i < c.moved.size(); ++i)
            moved[c.moved[i]] = c.to[i];
        const ClashCounts counts = tally.counts_if_moved(c.moved, c.to);
        EXPECT_EQ(counts.all, whole(moved).all) << c.name;
        EXPECT_EQ(counts.severe, whole(moved).severe) << c.name;
        tally.move(c.moved, c.to, counts);  // and back again
        const ClashCounts back = tally.counts_if_moved(c.moved, std::vector<Position>(c.moved.size()));
        for (const std::size_t k : c.moved)
            moved[k] = Position{};
        EXPECT_EQ(back.all, whole(moved).all) << c.name;
        EXPECT_EQ(back.severe, whole(moved).severe) << c.name;
    }

    // A walk as the refinement makes it: moves of about 1 A, kept when no count grows; on
    // the chain as it is, and with one atom far away, so that only occupied cells are kept.
    auto far = atoms;
    far[7] = {5000, -5000, 5000};
    for (auto walked : {atoms, far}) {
        ClashTally tally(walked);
        std::mt19937 generator(56);
        std::normal_distribution<float> step(0.0f, 1.0f);
        std::uniform_int_distribution<std::size_t> pick(0, walked.size() - 1);
        int kept = 0;
        for (int trial = 0; trial < 400; ++trial) {
            const std::size_t k = pick(generator);
            const Position to{walked[k].x + step(generator), walked[k].y + step(generator), walked[k].z + step(generator)};
            auto moved = walked;
            moved[k] = to;
            const ClashCounts expected = whole(moved), counts = tally.counts_if_moved({k}, {to});
            ASSERT_EQ(counts.all, expected.all) << "trial " << trial;
            ASSERT_EQ(counts.severe, expected.severe) << "trial " << trial;
            if (counts.all <= tally.counts().all && counts.severe <= tally.counts().severe) {
                tally.move({k}, {to}, counts);
                walked = moved;
                ++kept;
            }
        }
        EXPECT_GT(kept, 20) << "too few moves kept to test the kept state";
    }
}

TEST(QovaAnnealing, SamplesAsRPrintsThem)
{
    const std::string printed = "> mvrnorm(100,c(10.5,-3,200.25),xx)\n"
                                "            [,1]      [,2]     [,3]\n"
                                "  [1,]  9.9955875 -4.072810 199.2974\n"
                                " [99,] 10.198020 -3.244600 200.6271\n"
                                "[100,] -0.0005 7 -12.3456\n"
                                "> \n";
    ScratchDir dir;
    write_file(dir / "samples.txt", printed);
    const auto refinement = read_samples(dir / "samples.txt", refinement_sample);
    ASSERT_TRUE(refinement);
    const std::vector<std::vector<float>> expected = {
        {9.996f, -4.073f, 199.297f}, {10.198f, -3.245f, 200.627f}, {-0.001f, 7.0f, -12.346f}};
    ASSERT_EQ(refinement->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Position p = (*refinement)[i];
        EXPECT_EQ((std::vector<float>{p.x, p.y, p.z}), expected[i]) << i;
        const Position g = gap_sample(lines_of(dir / "samples.txt")[i + 2]);
        EXPECT_EQ((std::vector<float>{g.x, g.y, g.z}), expected[i]) << i;
    }
    EXPECT_FALSE(read_samples(dir / "missing.txt", refinement_sample));
    EXPECT_EQ(mass_script({{1.5f, -2, 3.25f}, 0.5f, 2, 4, 100}),
              "library(MASS)\nxx<-matrix(c(0.5,0,0,0,2,0,0,0,4),3,3)\nmvrnorm(100,c(1.5,-2,3.25),xx)\n");
}

// One R run draws for several residues: each draw's part of the output holds its own
// rows around its own centre, read as the rows of a single draw are. With the stand-in,
// whose rows depend only on the draw, a draw gives the same rows alone or in a batch.
// Real R draws at random: the bound on a row's distance from its centre lies over seven
// standard deviations of the widest axis, so that no run fails by chance, and still far
// below the distance between the centres.
TEST(QovaAnnealing, OneRRunDrawsForSeveralResidues)
{
    const std::vector<SampleRequest> requests = {
        {{10, 20, 30}, 0.5f, 0.5f, 0.5f, 100}, {{-40, 0, 5}, 1, 2, 0.25f, 100}, {{0, 0, 0}, 0, 0, 0, 3}};
    ScratchDir dir;
    for (const std::string& R_dir : {real_r_dir(), fake_r_dir()}) {
        ASSERT_TRUE(exists(R_dir + "R")) << "R is missing: install r-base-core and r-cran-mass (./test.sh does)";
        const auto parts = draw_sample_batch(requests, R_dir, dir / "batch.R");
        ASSERT_EQ(parts.size(), requests.size()) << R_dir;
        for (std::size_t k = 0; k < requests.size(); ++k) {
            write_lines(dir / "part.txt", parts[k]);
            const auto rows = read_samples(dir / "part.txt", refinement_sample);
            ASSERT_TRUE(rows);
            ASSERT_EQ(rows->size(), static_cast<std::size_t>(requests[k].count)) << R_dir << " draw " << k;
            for (const auto& row : *rows)
                EXPECT_LT(distance(row, requests[k].centre), 10.0f) << R_dir << " draw " << k;
            if (R_dir == fake_r_dir()) {
                draw_samples(requests[k], R_dir, dir / "single.R", dir / "single.txt");
                const auto alone = read_samples(dir / "single.txt", refinement_sample);
                ASSERT_TRUE(alone && alone->size() == rows->size()) << "draw " << k;
                for (std::size_t r = 0; r < rows->size(); ++r)
                    EXPECT_EQ(distance((*alone)[r], (*rows)[r]), 0.0f) << "draw " << k << " row " << r;
            }
        }
        // The script is gone.
        EXPECT_FALSE(exists(dir / "batch.R"));
    }
    // Without R, or with an R that fails, there are no draws: the run stops, naming R.
    EXPECT_THROW(draw_sample_batch(requests, dir / "no_r/", dir / "batch.R"), RunStopped);
    std::filesystem::remove(dir / "single.txt");
    try {
        draw_samples(requests[0], dir / "no_r/", dir / "single.R", dir / "single.txt");
        ADD_FAILURE() << "no R, and yet draws";
    } catch (const RunStopped& stop) {
        EXPECT_EQ(std::string(stop.what()), "R failed, the positions cannot be drawn: cannot run " + dir /
                                                "no_r/R: the program is missing or not executable");
    }
    EXPECT_FALSE(exists(dir / "batch.R"));
    EXPECT_FALSE(exists(dir / "single.txt"));
}

TEST(QovaAnnealing, EnergyFromTheEnergyProgram)
{
    // No energy where there is no finite number after the "=": such a line is no energy of 0.
    const struct {
        std::vector<std::string> lines;
        std::optional<float> energy;
    } cases[] = {{{"calRW energy = -12.5", "second = 3"}, -12.5f},
                 {{"x=  3.25 kcal"}, 3.25f},
                 {{"e = 1e2x"}, 100.0f},
                 {{"e = .5"}, 0.5f},
                 {{"e = 0"}, 0.0f},
                 {{"e ="}, std::nullopt},
                 {{"e = nan"}, std::nullopt},
                 {{"e = -inf"}, std::nullopt},
                 {{"e = 1e400"}, std::nullopt},
                 {{"e = 1e39"}, std::nullopt},
                 {{"e = -"}, std::nullopt},
                 {{"Error: cannot read the model"}, std::nullopt},
                 {{"no equals sign", "e = 1"}, std::nullopt},
                 {{}, std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(energy_from_output(c.lines), c.energy) << (c.lines.empty() ? "" : c.lines[0]);

    ScratchDir app, dir;
    lay_out_app_dir(app.path());
    write_file(dir / "T_model.pdb", atom_line(1, "CA", "ALA", 1, 0, 0, 0) + "\n" +
                                        atom_line(2, "CA", "LEU", 2, 3.8f, 0, 0) + "\n");
    EXPECT_FLOAT_EQ(model_energy(app.path(), dir.path(), "T", "_model.pdb"), 0.0f);  // an ideal bond and no contact
    EXPECT_EQ(files_under(dir.path()).size(), 1u) << "the energy program's output is kept in memory";
    // A failing energy program stops the run, naming the program, its status and its message.
    try {
        model_energy(app.path(), dir.path(), "T", "_missing.pdb");
        ADD_FAILURE() << "an energy without the energy program";
    } catch (const RunStopped& stop) {
        const std::string model = dir.path() + "/T_missing.pdb";
        EXPECT_EQ(std::string(stop.what()), "the energy of " + model + " cannot be computed: " + app.path() +
                                                "/tools/calRW/calRW ended with status 1: calRW: cannot read " + model);
    }
}

namespace {

const std::string kFirstThree = atom_line(1, "CA", "ALA", 1, 0, 0, 0) + "\n" + atom_line(2, "CA", "ALA", 2, 3.8f, 0, 0) +
                                "\n" + atom_line(3, "CA", "ALA", 3, 7.6f, 0, 0) + "\n";

std::string four_residue_model(const Position& fourth)
{
    return kFirstThree + atom_line(4, "CA", "GLY", 4, fourth.x, fourth.y, fourth.z) + "\nTER\n";
}

// The model after a sample moved residue 4: its coordinates as a stream writes them.
const std::string kMovedModel = kFirstThree + "ATOM      4  CA  GLY     4        11.4       0       0  1.00  0.00\nTER\n";

}  // namespace

TEST(QovaAnnealing, SamplesAreKeptOnlyWhenNoClashCountGrows)
{
    ScratchDir dir;
    // Residue 4 clashes with residue 2 and breaks the chain after residue 3.
    write_file(dir / "model.pdb", four_residue_model({3.8f, 3.0f, 0}));
    write_file(dir / "samples.txt", "            [,1]      [,2]     [,3]\n"
                                    "  [1,]  7.600000  1.000000 0.000000\n"    // severe clash with residue 3
                                    "  [2,] 11.400000  0.000000 0.000000\n"    // no clash at all
                                    "  [3,]  7.600000  3.000000 0.000000\n");  // a clash again
    testing::internal::CaptureStdout();
    EXPECT_EQ(check_sampled_points().check_sampled_point(dir / "samples.txt", dir / "model.pdb", 4), 1);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "initial clash and broken: 2\ninitial overlap and servere clash: 0\n"
                       "currently checking: 4\naccept clash and broken: 0\n");
    EXPECT_EQ(read_file(dir / "model.pdb"), kMovedModel);
    // Nothing but the two inputs is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);

    // Without samples or without a model the model stays as it was.
    testing::internal::CaptureStdout();
    EXPECT_EQ(check_sampled_points().check_sampled_point(dir / "none.txt", dir / "model.pdb", 4), 0);
    EXPECT_EQ(check_sampled_points().check_sampled_point(dir / "samples.txt", dir / "none.pdb", 4), 0);
    const std::string failures = testing::internal::GetCapturedStdout();
    EXPECT_NE(failures.find("cannot open the R file\n"), std::string::npos);
    EXPECT_NE(failures.find("cannot open the model file\n"), std::string::npos);
    EXPECT_EQ(read_file(dir / "model.pdb"), kMovedModel);
}

TEST(QovaAnnealing, ClashReportFile)
{
    ScratchDir dir;
    write_file(dir / "model.pdb", four_residue_model({3.8f, 3.0f, 0}));
    EXPECT_EQ(check_sampled_points().clash_check_broken(dir / "model.pdb", dir / "clash.txt"), 1);
    EXPECT_EQ(lines_of(dir / "clash.txt"),
              (std::vector<std::string>{"clash: 2 <-> 4, dist = 3", "chain broken: 3 <-> 4, dist = 4.84149"}));
    testing::internal::CaptureStdout();
    EXPECT_EQ(check_sampled_points().clash_check_broken(dir / "none.pdb", dir / "clash2.txt"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "cannot open the model file\n");
    EXPECT_FALSE(exists(dir / "clash2.txt"));
}
