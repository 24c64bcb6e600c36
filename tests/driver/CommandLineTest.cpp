// The program's command line, its parameter-file search and the end of a run stopped by
// an error, observed on the built executable.
#include "ProgramRun.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using driver_test::Exists;
using driver_test::RunProgram;

namespace fs = std::filesystem;

constexpr char kUsageEnd[] = "3) the installation folder\n";
constexpr char kParameters[] = "[RotLib]\nInterpolation = NO\n";

TEST(CommandLine, WithoutInputPrintsTheMessageAndTheUsageOnceAndEndsWithStatus1) {
    for (auto const& arguments : {std::vector<std::string>{}, {"-o", "out.pdb"}, {"-i", ""}}) {
        auto const run = RunProgram(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output.rfind("\nMissing input file in the command line!\nTupex 4.0\n", 0), 0u) << run.output;
        EXPECT_NE(run.output.find(kUsageEnd), std::string::npos);
    }
    // Each bad letter is reported, the usage text follows once.
    for (auto const& arguments : {std::vector<std::string>{"--help"}, {"-i"}}) {
        auto const run = RunProgram(arguments);
        EXPECT_EQ(run.status, 1);
        std::size_t const first = run.output.find("\nTupex 4.0\n");
        EXPECT_NE(first, std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("\nTupex 4.0\n", first + 1), std::string::npos) << run.output;
    }
}

// The interaction-graph and workspace files may not name a file the run reads: such a
// run is refused before it loads anything, and the input stays as it was.
TEST(CommandLine, GraphAndWorkspaceFilesNeverOverwriteAnInput) {
    ScratchFolder folder;
    std::string const structure = driver_test::ReadText(TUPEX_SHARED_DIR "/data/bench/dev/1CRN.pdb");
    std::string const sequence = "TTCCPSIVARSNFNVCRLPGTPEAICATYTGCIIIPGATCPGDYAN\n";
    folder.Write("input.pdb", structure);
    folder.Write("sequence.txt", sequence);
    std::vector<std::string> const options = {"-g", "-w"};
    std::vector<std::string> const inputs = {"input.pdb", "sequence.txt"};
    for (std::string const& option : options)
        for (std::string const& input : inputs) {
            auto const run = RunProgram({"-i", "input.pdb", "-s", "sequence.txt", "-o", "model.pdb", option, input},
                                        folder / "");
            EXPECT_EQ(run.status, 1) << option << " " << input << run.output;
            EXPECT_NE(run.output.find("writing it would destroy it"), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find("<Timing"), std::string::npos) << run.output;
            EXPECT_EQ(driver_test::ReadText(folder / "input.pdb"), structure);
            EXPECT_EQ(driver_test::ReadText(folder / "sequence.txt"), sequence);
            EXPECT_FALSE(Exists(folder / "model.pdb"));
        }
    // Nor may two files the run writes be one file, however spelt: the later would
    // destroy the earlier.
    std::vector<std::vector<std::string>> const clashes = {
        {"-o", "model.pdb", "-w", "./model.pdb"}, {"-g", "graph.txt", "-w", "graph.txt.rd"}};
    for (auto const& clash : clashes) {
        std::vector<std::string> arguments = {"-i", "input.pdb"};
        arguments.insert(arguments.end(), clash.begin(), clash.end());
        auto const run = RunProgram(arguments, folder / "");
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("writing it twice would destroy the first"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("<Timing"), std::string::npos) << run.output;
        for (std::string const& word : clash) EXPECT_FALSE(Exists(folder / word)) << word;
    }
}

TEST(CommandLine, RoundCountsThatAreNoWholeNumberOf1OrMoreAreRefused) {
    ScratchFolder folder;
    std::string const model = folder / "out.pdb";
    for (char const* rounds : {"-1", "0", "abc", "3x", "", "0x", "-99999999999"}) {
        auto const run = RunProgram({"-i", "in.pdb", "-o", model, "-r", rounds}, folder / "");
        EXPECT_EQ(run.status, 1) << rounds;
        EXPECT_NE(run.output.find("The number of optimisation rounds must be a whole number of 1 or more, not \"" +
                                  std::string(rounds) + "\""),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find(kUsageEnd), std::string::npos);
        EXPECT_FALSE(Exists(model));
    }
}

// An unknown letter is refused like a word that is no option, and a run whose input is
// missing is refused before anything is loaded; either way an earlier model stays.
TEST(CommandLine, UnknownLettersAndMissingInputsAreRefusedBeforeLoading) {
    ScratchFolder folder;
    std::string const parameters = folder.Write("params.ini", kParameters);
    std::string const model = folder.Write("out.pdb", "an earlier model\n");
    auto run = RunProgram({"-z", "-i", folder / "missing.pdb", "-o", model, "-p", parameters}, folder / "");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("illegal option -- z"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(kUsageEnd), std::string::npos);

    run = RunProgram({"-i", folder / "missing.pdb", "-q", "-o", model, "-p", TUPEX_BINARY_DIR "/Tupex4.ini"},
                     folder / "");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("\nError: Can't read \"" + (folder / "missing.pdb") +
                              "\", the input structure given with -i (No such file or directory)\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("<Timing"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Using parameters from"), std::string::npos) << "a file named with -p is not announced";
    EXPECT_EQ(driver_test::ReadText(model), "an earlier model\n");
}

// A copy of the program in a folder of its own, so that the folder of the executable
// holds what a test puts there.
class ParameterSearch : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(driver_test::Tupex4Path(), program_);
        fs::permissions(program_, fs::perms::owner_all);
    }

    ScratchFolder home_;
    ScratchFolder work_;
    std::string const program_ = home_ / "Tupex4";
};

TEST_F(ParameterSearch, TakesTheCurrentFolderFirstThenTheExecutablesSkippingEmptyFiles) {
    work_.Write("Tupex4.ini", kParameters);
    home_.Write("Tupex4.ini", kParameters);
    auto run = RunProgram({"-i", "missing.pdb"}, work_ / "", program_);
    EXPECT_NE(run.output.find("\nUsing parameters from ./Tupex4.ini\n"), std::string::npos) << run.output;

    work_.Write("Tupex4.ini", "");
    run = RunProgram({"-i", "missing.pdb"}, work_ / "", program_);
    EXPECT_NE(run.output.find("\nUsing parameters from " + (home_ / "Tupex4.ini") + "\n"), std::string::npos)
        << run.output;
}

// A file found that cannot be read (here a folder) is refused rather than passed over for
// the executable's.
TEST_F(ParameterSearch, RefusesAFileFoundThatCannotBeRead) {
    std::filesystem::create_directory(work_ / "Tupex4.ini");
    home_.Write("Tupex4.ini", kParameters);
    auto const run = RunProgram({"-i", "missing.pdb"}, work_ / "", program_);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output,
              "\nError: Can't use the parameter file \"./Tupex4.ini\" (Is a directory); name the parameter file with -p\n");
}

TEST_F(ParameterSearch, EndsWithStatus1WhenNoFileIsFoundOrTheNamedOneIsMissingOrEmpty) {
    std::string const empty = work_.Write("empty.ini", "");
    std::string const missing = work_ / "missing.ini";
    std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-p", missing}, std::string(" \"").append(missing).append("\" (No such file or directory)")},
        {{"-p", empty}, std::string(" \"").append(empty).append("\" (the file is empty)")}};
    // Without -p the search ends in the installation folder, whose file may exist here;
    // the message names every place searched.
    bool const installed = Exists(INSTALLED_PARAMETER_FILE);
    if (!installed)
        cases.push_back({{},
                         ": there is none (or an empty one) at \"./Tupex4.ini\", \"" + (home_ / "Tupex4.ini") +
                             "\" or \"" INSTALLED_PARAMETER_FILE "\"; name the parameter file with -p"});
    for (auto [arguments, named] : cases) {
        arguments.insert(arguments.end(), {"-i", "missing.pdb"});
        auto const run = RunProgram(arguments, work_ / "", program_);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, "\nError: Can't locate configuration file" + named + "\n");
    }
    if (installed) {
        auto const run = RunProgram({"-i", "missing.pdb"}, work_ / "", program_);
        EXPECT_NE(run.output.find("\nUsing parameters from " INSTALLED_PARAMETER_FILE "\n"), std::string::npos);
    }
}

}  // namespace
