// The program's command line, its parameter-file search and the end of a run stopped by
// an error, observed on the built executable.
#include "ModelText.h"
#include "ProgramRun.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

namespace {

using driver_test::DevStructure;
using driver_test::Exists;
using driver_test::RunProgram;

namespace fs = std::filesystem;

constexpr char kUsageEnd[] = "3) the installation folder\n";
constexpr char kParameters[] = "[RotLib]\nInterpolation = NO\n";

TEST(CommandLine, WithoutInputPrintsTheMessageAndTheUsageOnceAndEndsWithStatus1) {
    for (auto const& arguments : {std::vector<std::string>{}, {"-o", "out.pdb"}, {"-i", ""}}) {
        auto const run = RunProgram(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output.rfind("\nMissing input file in the command line!\n\nTupex 4.0\n", 0), 0u) << run.output;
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

// Every option letter the program takes (any the option reader does not call illegal) is
// named in the usage text.
TEST(CommandLine, TheUsageNamesEveryOptionTheProgramTakes) {
    std::string const usage = RunProgram({}).output;
    auto const named = [&](std::string const& option) {
        for (char const after : {' ', ',', '\n'})
            if (usage.find(option + after) != std::string::npos) return true;
        return false;
    };
    int taken = 0;
    for (char letter = '!'; letter <= '~'; ++letter) {
        if (letter == '-') continue;  // "--" ends the options
        std::string const option = std::string("-") + letter;
        auto const run = RunProgram({option, "value"});
        if (run.output.find(std::string("illegal option -- ") + letter) != std::string::npos) continue;
        ++taken;
        EXPECT_TRUE(named(option)) << option << " is taken but not named in the usage:\n" << usage;
    }
    EXPECT_GE(taken, 18);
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

// A run that would write nothing (no -o, -g or -w) is refused at the start with the usage;
// -g or -w alone still make a run.
TEST(CommandLine, ARunThatWouldWriteNothingIsRefusedAtTheStart) {
    ScratchFolder folder;
    std::string const structure = DevStructure("1CRN.pdb");
    auto run = RunProgram({"-i", structure}, folder / "");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.output.rfind("\nError: The run would write nothing: name the model with -o (or the interaction-graph "
                               "file with -g, the workspace file with -w)\n",
                               0),
              0u)
        << run.output;
    EXPECT_NE(run.output.find(kUsageEnd), std::string::npos);
    EXPECT_EQ(run.output.find("Using parameters"), std::string::npos) << run.output;

    run = RunProgram({"-i", structure, "-g", "graph.txt"}, folder / "");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Exists(folder / "graph.txt"));
}

// Every message ends with a line break on its own stream, so that none runs into the
// shell's prompt: an error on standard error while the log goes elsewhere, and the log's
// last line of a run without a model.
TEST(CommandLine, EveryPrintedMessageEndsWithALineBreak) {
    ScratchFolder folder;
    std::string const structure = DevStructure("1CRN.pdb");
    std::vector<std::vector<std::string>> const runs = {
        {"-i", structure, "-o", "model.pdb", "-r", "0"},  // an error text raised during the run
        {"-i", structure, "-g", "graph.txt"},            // no model: the log ends with "Deleting workspace."
        {"-i", structure},                              // refused with the usage
        {"-o", "model.pdb"},                            // no input
    };
    for (auto const& arguments : runs) {
        auto const run = driver_test::RunProgramSeparately(arguments, folder / "");
        for (std::string const* text : {&run.output, &run.errors})
            if (!text->empty()) {
                EXPECT_EQ(text->back(), '\n') << arguments.size() << ": " << *text;
            }
    }
}

// -2 runs the whole process, every thread, at the lowest priority (nice 19); -0 keeps the
// priority it was started with, and the two exclude each other.
TEST(CommandLine, LowestPriorityHoldsForEveryThread) {
    ScratchFolder folder;
    std::string const program = driver_test::Tupex4Path();
    std::string const structure = DevStructure("1AKI.pdb");
    std::string const model = folder / "model.pdb";
    char const* argv[] = {program.c_str(), "-2", "-i", structure.c_str(), "-o", model.c_str(), nullptr};
    pid_t const child = fork();
    if (child == 0) {
        int const sink = open("/dev/null", O_WRONLY);
        dup2(sink, STDOUT_FILENO);
        dup2(sink, STDERR_FILENO);
        execv(program.c_str(), const_cast<char**>(argv));
        _exit(126);
    }
    ASSERT_GT(child, 0);
    // The nice value of every thread seen while the program runs (field 19 of its stat),
    // from the moment its main thread has lowered its own (before that it is the test's
    // copy, or the program before its first step).
    std::set<pid_t> threads;
    std::set<long> nice_values;
    bool lowered = false;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        std::error_code error;
        for (auto const& task : fs::directory_iterator("/proc/" + std::to_string(child) + "/task", error)) {
            // A thread may end while it is read: its file then reads as nothing.
            std::string text(1024, '\0');
            int const file = open((task.path() / "stat").c_str(), O_RDONLY);
            ssize_t const got = file >= 0 ? read(file, text.data(), text.size()) : -1;
            if (file >= 0) close(file);
            text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
            std::size_t const end = text.rfind(')');
            if (end == std::string::npos) continue;
            std::istringstream fields(text.substr(end + 2));
            std::string field;
            for (int k = 3; k <= 19 && fields >> field; ++k) {
                if (k != 19) continue;
                pid_t const thread = std::stoi(task.path().filename().string());
                if (thread == child && std::stol(field) == 19) lowered = true;
                if (!lowered) continue;
                threads.insert(thread);
                nice_values.insert(std::stol(field));
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(lowered) << "the main thread never ran at nice 19";
    EXPECT_EQ(nice_values, std::set<long>{19});
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 1) {
        EXPECT_GT(threads.size(), 1u) << "no worker thread was seen";
    }

    auto const run = RunProgram({"-2", "-0", "-i", structure, "-o", model}, folder / "");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("\nThe options -2 (the lowest priority) and -0 (the normal priority) exclude each other\n"),
              std::string::npos)
        << run.output;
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
    auto run = RunProgram({"-i", "missing.pdb", "-o", "out.pdb"}, work_ / "", program_);
    EXPECT_NE(run.output.find("\nUsing parameters from ./Tupex4.ini\n"), std::string::npos) << run.output;

    work_.Write("Tupex4.ini", "");
    run = RunProgram({"-i", "missing.pdb", "-o", "out.pdb"}, work_ / "", program_);
    EXPECT_NE(run.output.find("\nUsing parameters from " + (home_ / "Tupex4.ini") + "\n"), std::string::npos)
        << run.output;
}

// A file found that cannot be read (here a folder) is refused rather than passed over for
// the executable's.
TEST_F(ParameterSearch, RefusesAFileFoundThatCannotBeRead) {
    std::filesystem::create_directory(work_ / "Tupex4.ini");
    home_.Write("Tupex4.ini", kParameters);
    auto const run = RunProgram({"-i", "missing.pdb", "-o", "out.pdb"}, work_ / "", program_);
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
        arguments.insert(arguments.end(), {"-i", "missing.pdb", "-o", "out.pdb"});
        auto const run = RunProgram(arguments, work_ / "", program_);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, "\nError: Can't locate configuration file" + named + "\n");
    }
    if (installed) {
        auto const run = RunProgram({"-i", "missing.pdb", "-o", "out.pdb"}, work_ / "", program_);
        EXPECT_NE(run.output.find("\nUsing parameters from " INSTALLED_PARAMETER_FILE "\n"), std::string::npos);
    }
}

}  // namespace
