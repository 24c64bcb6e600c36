// What a qova run may touch and how it ends: it checks and resolves its folder
// arguments, holds its output folder alone, refuses to write over its own inputs,
// writes nothing outside its output folder, stops on a failing R, runs from a copied
// program folder and leaves no program running when it is killed.
#include "PipelineDriver.h"
#include "QovaTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace qova_test;

namespace fs = std::filesystem;

namespace {

// A copy of the cytochrome c fixture's inputs in `folder`.
void copy_fixture_inputs(const std::string& folder)
{
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(fixture_input_dir()))
        fs::copy_file(entry.path(), folder + "/" + entry.path().filename().string());
}

// The files under the folder, without the output folder's lock file.
std::map<std::string, std::string> files_without_lock(const std::string& folder)
{
    auto files = files_under(folder);
    for (auto it = files.begin(); it != files.end();)
        it = fs::path(it->first).filename() == "qova.lock" ? files.erase(it) : std::next(it);
    return files;
}

bool has_side_chains(const std::string& model)
{
    for (const auto& line : lines_of(model))
        if (line.rfind("ATOM", 0) == 0 && line.size() > 16 && line.substr(12, 4) == " CB ")
            return true;
    return false;
}

// What the sleeping stand-in Tupex4 writes of its model before it sleeps.
constexpr char kPartModel[] = "ATOM_the_first_lines_of_a_model";

// A run of the cytochrome c fixture whose Tupex4 is a stand-in that writes the start of
// its model and its process id and sleeps: qova is started, and the stand-in waited for (for a minute at most).
struct RunWithSleepingTupex {
    pid_t qova = 0;
    pid_t tupex = 0;  // 0 where the stand-in did not start
};

RunWithSleepingTupex start_with_sleeping_tupex(QovaRun& run)
{
    run.tupex = Tupex::missing;
    run.lay_out();
    const std::string pid_file = run.out / "tupex.pid";
    fs::create_directories(run.app / "tools/tupex");
    write_file(run.app / "tools/tupex/Tupex4",
               std::string("#!/bin/sh\nwhile [ $# -gt 1 ]; do [ \"$1\" = -o ] && echo ") + kPartModel +
                   " > \"$2\"; shift; done\necho $$ > " + pid_file + ".part\nmv " + pid_file + ".part " + pid_file +
                   "\nexec sleep 60\n");
    fs::permissions(run.app / "tools/tupex/Tupex4", fs::perms::owner_all);
    RunWithSleepingTupex started;
    started.qova = start_qova(
        {fixture_input_dir(), "single.pir", "1yeb_", run.out.path(), run.app.path(), run.R_dir, "0", "d"},
        run.out / "log.txt");
    if (started.qova <= 0)
        return started;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!exists(pid_file) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (exists(pid_file))
        started.tupex = std::stoi(read_file(pid_file));
    return started;
}
}  // namespace

TEST(QovaRunBoundaries, FolderArgumentsAreChecked)
{
    ScratchDir dir, app, files;
    lay_out_app_dir(app.path());
    const std::string input = fixture_input_dir();
    write_file(files / "a_file", "not a folder\n");
    const struct {
        const char* name;
        std::string input, output, app;
        std::string message;
        std::string R = fake_r_dir();
    } cases[] = {
        {"input missing", dir / "no_input/", dir.path(), app.path(),
         "the input folder does not exist: " + dir / "no_input/"},
        {"output missing", input, dir / "no_output", app.path(),
         "the output folder does not exist: " + dir / "no_output/"},
        {"program folder missing", input, dir.path(), dir / "no_app/",
         "the program folder does not exist: " + dir / "no_app/"},
        {"output empty", input, "", app.path(), "the output folder is not given: the argument is empty"},
        {"input a file", files / "a_file", dir.path(), app.path(),
         "the input folder is not a folder: " + files / "a_file"},
        {"output a file, with the final slash", input, files / "a_file/", app.path(),
         "the output folder is not a folder: " + files / "a_file"},
        {"program folder a file", input, dir.path(), files / "a_file",
         "the program folder is not a folder: " + files / "a_file"},
        {"R folder the program R itself", input, dir.path(), app.path(),
         "the R folder is not a folder: " + fake_r_dir() + "R", fake_r_dir() + "R"},
    };
    for (const auto& c : cases) {
        const int status = run_qova({c.input, "single.pir", "1yeb_", c.output, c.app, c.R, "0", "d"},
                                    dir / "log.txt");
        EXPECT_EQ(status, qova::kRunFailed) << c.name;
        EXPECT_EQ(read_file(dir / "log.txt"), c.message + "\n") << c.name;
        EXPECT_EQ(files_under(dir.path()).size(), 1u) << c.name << ": the run wrote more than the log";
    }
}

// Relative folders are taken from the folder qova starts in and folders without the
// final "/" get one: the run writes only into its output folder, never into the
// program folder nor beside the output folder, and leaves its inputs as they were.
TEST(QovaRunBoundaries, RelativeAndSlashlessFoldersStayInPlace)
{
    const struct {
        const char* name;
        const char* working_dir;  // inside the scratch folder
        const char *input, *output, *app;  // relative to the working folder, or absolute without "/" when empty
    } cases[] = {
        {"relative", "in", "./", "../out", "../app"},
        {"relative from the program folder", "app", "../in/", "../out/", "."},
        {"absolute without the final slash", "", "", "", ""},
    };
    for (const auto& c : cases) {
        ScratchDir top, logs;
        copy_fixture_inputs(top / "in");
        fs::create_directory(top / "out");
        lay_out_app_dir(top / "app/", Tupex::copied);  // a real Tupex4 folder, to see that nothing is written there
        const auto inputs = files_under(top / "in"), program = files_under(top / "app");
        auto argument = [&](const char* relative, const char* folder) {
            return c.working_dir[0] ? std::string(relative) : top / folder;
        };
        const int status =
            run_qova({argument(c.input, "in"), "single.pir", "1yeb_", argument(c.output, "out"),
                      argument(c.app, "app"), fake_r_dir(), "0", "d"},
                     logs / "log.txt", top / c.working_dir);
        EXPECT_EQ(status, qova::kRunComplete) << c.name << "\n" << read_file(logs / "log.txt");
        EXPECT_TRUE(exists(top / "out/1yeb_.pdb")) << c.name;
        EXPECT_EQ(files_under(top / "in"), inputs) << c.name;
        EXPECT_EQ(files_under(top / "app"), program) << c.name;
        std::set<std::string> beside;
        for (const auto& entry : fs::directory_iterator(top.path()))
            beside.insert(entry.path().filename().string());
        EXPECT_EQ(beside, (std::set<std::string>{"in", "out", "app"})) << c.name;
    }
}

// A second run on an output folder in use is refused and touches nothing there;
// once the folder is free again a run goes through.
TEST(QovaRunBoundaries, OneRunAtATimePerOutputFolder)
{
    QovaRun run;
    const int held = open((run.out / "qova.lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    run.qova(fixture_input_dir(), "single.pir", "1yeb_");
    EXPECT_EQ(run.status, qova::kRunFailed);
    EXPECT_EQ(run.printed, "another qova run is using the output folder " + run.out.path() +
                               ": wait for it to end or choose another output folder\n");
    EXPECT_EQ(files_under(run.out.path()).size(), 2u) << "only the lock file and the log";

    close(held);
    run.qova(fixture_input_dir(), "single.pir", "1yeb_");
    EXPECT_EQ(run.status, qova::kRunComplete) << run.printed;
}

// A run at work keeps the folder to itself even when its lock file is removed (taken for
// a stale one) or replaced: a second run is refused, and the first goes on.
TEST(QovaRunBoundaries, RemovedLockFileLeavesTheFolderLocked)
{
    QovaRun first;
    const auto [qova, tupex] = start_with_sleeping_tupex(first);
    ASSERT_GT(qova, 0);
    ASSERT_GT(tupex, 0) << "the stand-in Tupex4 did not start:\n" << read_file(first.out / "log.txt");
    fs::remove(first.out / "qova.lock");
    const std::string second_log = first.app / "second.txt";
    const int second = run_qova({fixture_input_dir(), "single.pir", "1yeb_", first.out.path(), first.app.path(),
                                 first.R_dir, "0", "d"},
                                second_log);
    EXPECT_EQ(second, qova::kRunFailed);
    EXPECT_EQ(read_file(second_log), "another qova run is using the output folder " + first.out.path() +
                                         ": wait for it to end or choose another output folder\n");
    kill(tupex, SIGKILL);
    int status = 0;
    waitpid(qova, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == qova::kOnlyBackboneModel)
        << read_file(first.out / "log.txt");
}

// A lock file that is no plain file of the folder is refused without being followed or
// waited on: a link leading out of the folder, a dangling one, a FIFO.
TEST(QovaRunBoundaries, LockFileIsThePlainFileOfTheFolder)
{
    const struct {
        const char* name;
        std::function<void(const fs::path&, const fs::path&)> make;  // (lock, a file outside)
        const char* said;
    } cases[] = {
        {"link out of the folder", [](const fs::path& lock, const fs::path& outside) { fs::create_symlink(outside, lock); },
         " is a symbolic link: remove it\n"},
        {"dangling link", [](const fs::path& lock, const fs::path& outside) {
             fs::create_symlink(outside.string() + ".missing", lock);
         }, " is a symbolic link: remove it\n"},
        {"FIFO", [](const fs::path& lock, const fs::path&) { ASSERT_EQ(mkfifo(lock.c_str(), 0644), 0); },
         " is not a regular file: remove it\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QovaRun run;
        ScratchDir elsewhere;
        const fs::path outside = fs::path(elsewhere.path()) / "victim.txt";
        write_file(outside.string(), "the user's own file\n");
        const fs::path lock = fs::path(run.out.path()) / "qova.lock";
        c.make(lock, outside);
        run.qova(fixture_input_dir(), "single.pir", "1yeb_");
        EXPECT_EQ(run.status, qova::kRunFailed);
        EXPECT_EQ(run.printed, "the lock file " + lock.string() + c.said);
        EXPECT_EQ(read_file(outside.string()), "the user's own file\n");
        EXPECT_FALSE(fs::exists(outside.string() + ".missing"));
        EXPECT_EQ(files_under(elsewhere.path()).size(), 1u);
    }
}

// A run whose files would include one of its inputs is refused before it writes
// anything: every file that was in the folder is as it was.
TEST(QovaRunBoundaries, InputsAreNeverWrittenOver)
{
    const struct {
        const char* name;
        const char* input_folder;  // inside the output folder
        const char* alignment;
        const char* refusal;       // with <in> for the input folder and <out> for the output folder
    } cases[] = {
        {"alignment named like the run's alignment", "", "1yeb__align.pir",
         "the input <in>1yeb__align.pir is the file <out>1yeb__align.pir that the run writes: "
         "choose another output folder or rename the input"},
        {"inputs in a domain folder", "1/", "single.pir",
         "the input <in>single.pir lies in the folder <out>1/ that the run fills: "
         "choose another output folder or move the input"},
        {"inputs in a template folder", "1yeb__temp1/", "single.pir",
         "the input <in>single.pir lies in the folder <out>1yeb__temp1/ that the run fills: "
         "choose another output folder or move the input"},
    };
    for (const auto& c : cases) {
        QovaRun run;
        const std::string in = run.out / c.input_folder;
        copy_fixture_inputs(in);
        fs::rename(in + "single.pir", in + c.alignment);
        const auto before = files_under(run.out.path());
        run.qova(in, c.alignment, "1yeb_");
        EXPECT_EQ(run.status, qova::kRunFailed) << c.name << "\n" << run.printed;
        std::string refusal = c.refusal;
        refusal.replace(refusal.find("<in>"), 4, in);
        refusal.replace(refusal.find("<out>"), 5, run.out.path());
        EXPECT_EQ(run.printed, refusal + "\n") << c.name;
        auto after = files_without_lock(run.out.path());
        after.erase(run.out / "log.txt");
        EXPECT_EQ(after, before) << c.name;
    }
}

// What an earlier run left under the run's names (its models, tmp2.pdb, the domain
// folder 1) is the run's: later runs in the folder go through, also once its disk has
// another device number, and the record keeps no entry of a file that is gone. A user's file or folder
// put in its place is refused, naming it, and kept as it is.
TEST(QovaRunBoundaries, EarlierRunsNamesAreTheRunsOwn)
{
    QovaRun run;
    for (int time = 1; time <= 2; ++time) {
        run.qova(fixture_input_dir(), "single.pir", "1yeb_");
        ASSERT_EQ(run.status, qova::kRunComplete) << "run " << time << "\n" << run.printed;
    }
    // The same disk mounted again, under another device number, with a record a qova that
    // wrote device numbers left there, and an entry of another target whose files are gone.
    std::string record;
    for (const auto& line : lines_of(run.out / "qova.record"))
        record += line.substr(0, line.find(' ')) + " 7:99" + line.substr(line.find(' ')) + "\n";
    write_file(run.out / "qova.record", record + "1zzz_.pdb 7:99 12 0.0 2 1.5\n");
    run.qova(fixture_input_dir(), "single.pir", "1yeb_");
    ASSERT_EQ(run.status, qova::kRunComplete) << run.printed;
    EXPECT_EQ(read_file(run.out / "qova.record").find("1zzz_.pdb"), std::string::npos);

    const std::string left = "; the folder's record qova.record does not list it as left there by a qova run";
    const std::string move = ": move it or choose another output folder\n";
    // A copy of the folder holds the earlier run's files as other files, which the record
    // cannot tell from a user's: the refusal says what it goes by.
    ScratchDir copy;
    fs::copy(run.out.path(), copy.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    EXPECT_EQ(run_qova({fixture_input_dir(), "single.pir", "1yeb_", copy.path(), run.app.path(), run.R_dir, "0", "d"},
                       copy / "log.txt"),
              qova::kRunFailed);
    EXPECT_EQ(read_file(copy / "log.txt"),
              "the output folder holds " + copy / "tmp2.pdb" + ", and the run writes a file of that name" + left + move);

    for (const char* name : {"tmp2.pdb", "1yeb_.pdb", "1yeb__complete_Tupex.pdb"}) {
        fs::remove(run.out / name);
        write_file(run.out / name, "the user's own file\n");
        run.qova(fixture_input_dir(), "single.pir", "1yeb_");
        EXPECT_EQ(run.status, qova::kRunFailed) << name;
        EXPECT_EQ(run.printed, "the output folder holds " + run.out / name + ", and the run writes a file of that name" +
                                   left + move);
        EXPECT_EQ(read_file(run.out / name), "the user's own file\n");
        fs::remove(run.out / name);
    }

    fs::rename(run.out / "1", run.out / "1.earlier");
    fs::create_directory(run.out / "1");
    write_file(run.out / "1/d1.pdb", "the user's own file\n");
    run.qova(fixture_input_dir(), "single.pir", "1yeb_");
    EXPECT_EQ(run.status, qova::kRunFailed);
    EXPECT_EQ(run.printed, "the output folder holds " + run.out / "1/" +
                               ", and the run makes its domain folder 1 there; the folder's record qova.record does "
                               "not list it as made there by a qova run" + move);
    EXPECT_EQ(read_file(run.out / "1/d1.pdb"), "the user's own file\n");
}

// An R that fails (here as Debian's R does without the MASS package) fails the run
// at its first draw, whether the refinement or the gap filling draws first, naming
// R, its status and its message, and nothing else.
TEST(QovaRunBoundaries, FailingRFailsTheRun)
{
    for (const char* aln : {"cytc.pir", "inner_gap.pir"}) {
        QovaRun run;
        run.R_dir = run.app / "failing_r/";
        fs::create_directory(run.R_dir);
        write_file(run.R_dir + "R",
                   "#!/bin/sh\necho \"Error in library(MASS) : there is no package called 'MASS'\" >&2\nexit 1\n");
        fs::permissions(run.R_dir + "R", fs::perms::owner_all);
        run.qova(fixture_input_dir(), aln, "1yeb_");
        EXPECT_EQ(run.status, qova::kRunFailed) << aln << "\n" << run.printed;
        const std::string failure = "R failed, the positions cannot be drawn: " + run.R_dir +
                                    "R ended with status 1: Error in library(MASS) : there is no package called "
                                    "'MASS'\n";
        const auto first = run.printed.find(failure);
        EXPECT_NE(first, std::string::npos) << aln << "\n" << run.printed;
        EXPECT_EQ(run.printed.find(failure, first + 1), std::string::npos) << aln << ": R ran again";
        EXPECT_EQ(run.printed.substr(first), failure) << aln << ": the failure is the last line";
        EXPECT_FALSE(exists(run.out / "1yeb_.pdb")) << aln;
    }
}

// A copy of the program folder uses its own rotamer library: it models with side
// chains after the folder it was copied from is gone.
TEST(QovaRunBoundaries, CopiedProgramFolderStandsAlone)
{
    QovaRun run;
    ScratchDir original;
    lay_out_app_dir(original.path(), Tupex::copied);
    fs::remove_all(run.app.path());
    fs::copy(original.path(), run.app.path(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::remove_all(original.path());
    run.laid_out = true;
    run.qova(fixture_input_dir(), "single.pir", "1yeb_");
    EXPECT_EQ(run.status, qova::kRunComplete) << run.printed;
    EXPECT_TRUE(run.said("the missing sidechain has been built")) << run.printed;
    EXPECT_TRUE(has_side_chains(run.out / "1yeb_.pdb"));
}

// qova killed while Tupex4 runs passes the signal on, waits for Tupex4 to end and
// ends by the same signal: no program of the run is left.
// Also when the program qova waits for has been stopped (SIGSTOP): it is continued to
// take the signal, and qova ends.
TEST(QovaRunBoundaries, KilledRunLeavesNoProgramBehind)
{
    for (const bool stopped : {false, true})
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        QovaRun run;
        const auto [qova, tupex] = start_with_sleeping_tupex(run);
        ASSERT_GT(qova, 0);
        EXPECT_GT(tupex, 0) << "the stand-in Tupex4 did not start:\n" << read_file(run.out / "log.txt");

        if (stopped && tupex > 0) {
            kill(tupex, SIGSTOP);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            std::string state;
            while (state.find(") T ") == std::string::npos && std::chrono::steady_clock::now() < deadline)
                state = read_file("/proc/" + std::to_string(tupex) + "/stat");
        }
        kill(qova, signal);
        int status = 0;
        pid_t ended = 0;
        const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((ended = waitpid(qova, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < patience)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (ended == 0) {
            kill(qova, SIGKILL);
            waitpid(qova, &status, 0);
            ADD_FAILURE() << "qova did not end after signal " << signal << (stopped ? " with Tupex4 stopped" : "");
            continue;
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "signal " << signal;
        if (tupex > 0) {
            const bool alive = kill(tupex, 0) == 0;
            EXPECT_FALSE(alive) << "Tupex4 outlived qova after signal " << signal;
            if (alive)
                kill(tupex, SIGKILL);
        }
    }
}

// A run ended by a signal while Tupex4 writes its model leaves no part of that model
// under the model's name; a user's file put since under a name of the run (the final
// model) is refused by the next run, naming it, and kept.
TEST(QovaRunBoundaries, RunEndedMidwayLeavesOnlyWhatItWrote)
{
    QovaRun run;
    const auto [qova, tupex] = start_with_sleeping_tupex(run);
    ASSERT_GT(qova, 0);
    ASSERT_GT(tupex, 0) << "the stand-in Tupex4 did not start:\n" << read_file(run.out / "log.txt");
    kill(qova, SIGTERM);
    int status = 0;
    waitpid(qova, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << read_file(run.out / "log.txt");
    EXPECT_FALSE(exists(run.out / "1yeb__complete_Tupex.pdb"));
    for (const auto& [path, content] : files_under(run.out.path()))
        EXPECT_EQ(content.find(kPartModel), std::string::npos) << path;

    fs::remove(run.app / "tools/tupex/Tupex4");
    write_file(run.out / "1yeb_.pdb", "the user's own file\n");
    run.qova(fixture_input_dir(), "single.pir", "1yeb_");
    EXPECT_EQ(run.status, qova::kRunFailed);
    EXPECT_EQ(run.printed, "the output folder holds " + run.out / "1yeb_.pdb" +
                               ", and the run writes a file of that name; the folder's record qova.record does not "
                               "list it as left there by a qova run: move it or choose another output folder\n");
    EXPECT_EQ(read_file(run.out / "1yeb_.pdb"), "the user's own file\n");

    fs::remove(run.out / "1yeb_.pdb");
    run.qova(fixture_input_dir(), "single.pir", "1yeb_");
    EXPECT_EQ(run.status, qova::kOnlyBackboneModel) << run.printed;
}

namespace {

// Runs qova with the arguments as qova_test::run_qova does, under a limit of the
// resource (`ulimit -f`, `ulimit -n`), its standard output into `log`, or, with an empty
// `log`, into a pipe whose reader is gone before qova starts (`| head` done reading).
int run_qova_limited(const std::vector<std::string>& args, const std::string& log, int resource, rlim_t limit_value)
{
    std::vector<std::string> words{QOVA_EXECUTABLE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        int output[2] = {-1, -1};
        if (log.empty() && pipe(output) == 0)
            close(output[0]);
        else
            output[1] = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(output[1], STDOUT_FILENO);
        dup2(output[1], STDERR_FILENO);
        // Only the standard descriptors, whatever the test runner left open: a limit on
        // descriptors then meets qova at the same place wherever it runs.
        close_range(3, ~0U, 0);
        const rlimit limit{limit_value, limit_value};
        setrlimit(resource, &limit);
        alarm(300);
        execv(argv[0], argv.data());
        _exit(126);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

const char* const kEarlierModels[] = {"1yeb_.pdb", "1yeb__complete.pdb", "1yeb__complete.rebuilt.pdb",
                                      "1yeb__complete_Tupex.pdb"};

}  // namespace

// A file that passes the file-size limit stops the run with status 1 and a last line
// naming it; no partial file stays, and no model of an earlier run either.
TEST(QovaRunBoundaries, FileSizeLimitStopsTheRunNamingTheFile)
{
    QovaRun run;
    run.qova(fixture_input_dir(), "single.pir", "1yeb_");
    ASSERT_EQ(run.status, qova::kRunComplete) << run.printed;
    for (const char* model : kEarlierModels)
        ASSERT_TRUE(exists(run.out / model)) << model;
    write_file(run.out / "notes.pdb", "the user's own file\n");
    const int status = run_qova_limited({fixture_input_dir(), "single.pir", "1yeb_", run.out.path(), run.app.path(),
                                         run.R_dir, "0", "d"},
                                        run.out / "log.txt", RLIMIT_FSIZE, 20 * 1024);
    const std::string printed = read_file(run.out / "log.txt");
    EXPECT_EQ(status, qova::kRunFailed) << printed;
    const std::string last = "cannot write " + run.out / "1yeb__temp/1lfmA.atm" + ": File too large\n";
    ASSERT_GE(printed.size(), last.size()) << printed;
    EXPECT_EQ(printed.substr(printed.size() - last.size()), last) << printed;
    for (const auto& [path, content] : files_under(run.out.path()))
        EXPECT_FALSE(path.ends_with(".part")) << path;
    for (const char* model : kEarlierModels)
        EXPECT_FALSE(exists(run.out / model)) << model;
    EXPECT_EQ(read_file(run.out / "notes.pdb"), "the user's own file\n");
}

// Standard output is qova's log, not its product: a reader that goes away leaves the
// run (and the programs writing into the log) going on to the complete model.
TEST(QovaRunBoundaries, GoneLogReaderLeavesTheRunGoingOn)
{
    QovaRun run;
    run.lay_out();
    const int status = run_qova_limited({fixture_input_dir(), "single.pir", "1yeb_", run.out.path(), run.app.path(),
                                         run.R_dir, "0", "d"},
                                        "", RLIMIT_FSIZE, RLIM_INFINITY);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(has_side_chains(run.out / "1yeb_.pdb"));
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizers' own checks open files (the type checks read /proc/self/maps), which
// the descriptor limits of these rows leave them no room for: they report false faults.
constexpr char kSanitizerDescriptors[] =
    "the sanitizers need descriptors of their own, more than the limits of this row leave";
#endif

// A program that cannot be started for want of qova's own descriptors has not failed:
// the run has, with status 1 and a last line naming the program and the reason, even at
// an optional stage (the backbone), instead of passing off a lesser model.
TEST(QovaRunBoundaries, TooFewDescriptorsStopTheRun)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << kSanitizerDescriptors;
#endif
    QovaRun run;
    run.lay_out();
    const int status = run_qova_limited({fixture_input_dir(), "single.pir", "1yeb_", run.out.path(), run.app.path(),
                                         run.R_dir, "0", "d"},
                                        run.out / "log.txt", RLIMIT_NOFILE, 6);
    const std::string printed = read_file(run.out / "log.txt");
    EXPECT_EQ(status, qova::kRunFailed) << printed;
    const std::string last = printed.substr(printed.rfind('\n', printed.size() - 2) + 1);
    EXPECT_TRUE(last.starts_with("cannot run ")) << printed;
    EXPECT_NE(last.find(": Too many open files\n"), std::string::npos) << printed;
    EXPECT_FALSE(exists(run.out / "1yeb_.pdb"));
}

// The last line qova printed.
std::string last_line(const std::string& printed)
{
    const std::size_t end = printed.size() > 1 ? printed.rfind('\n', printed.size() - 2) : std::string::npos;
    return end == std::string::npos ? printed : printed.substr(end + 1);
}

// Too few descriptors wherever the run meets the limit (listing an earlier run's folders,
// starting TMscore or R) stop it with status 1 and a last line naming the folder or
// program with the system's reason, never with an abort; a limit the run does not meet gives the whole model.
TEST(QovaRunBoundaries, TooFewDescriptorsAtAnyStageStopTheRun)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << kSanitizerDescriptors;
#endif
    QovaRun run;
    run.qova(fixture_input_dir(), "single.pir", "1yeb_");
    ASSERT_EQ(run.status, 0) << run.printed;
    for (const rlim_t descriptors : {5, 6, 7, 8}) {
        const int status = run_qova_limited({fixture_input_dir(), "single.pir", "1yeb_", run.out.path(),
                                             run.app.path(), run.R_dir, "0", "d"},
                                            run.out / "log.txt", RLIMIT_NOFILE, descriptors);
        const std::string printed = read_file(run.out / "log.txt");
        if (status == 0) {
            EXPECT_TRUE(has_side_chains(run.out / "1yeb_.pdb")) << descriptors << " descriptors";
            continue;
        }
        EXPECT_EQ(status, qova::kRunFailed) << descriptors << " descriptors\n" << printed;
        EXPECT_TRUE(last_line(printed).starts_with("cannot ")) << descriptors << " descriptors\n" << printed;
        EXPECT_NE(last_line(printed).find(": Too many open files\n"), std::string::npos)
            << descriptors << " descriptors\n" << printed;
    }
}

// Memory that runs out in qova itself (here reading an alignment with a 60 MB comment
// line) stops the run with status 1 and says so, instead of aborting or passing off the
// part read for the whole alignment.
TEST(QovaRunBoundaries, MemoryRunningOutStopsTheRunSayingSo)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit";
#else
    ScratchDir input;
    copy_fixture_inputs(input.path());
    write_file(input / "single.pir", "C;" + std::string(60 << 20, 'x') + "\n" + read_file(input / "single.pir"));
    QovaRun run;
    run.lay_out();
    const int status = run_qova_limited({input.path(), "single.pir", "1yeb_", run.out.path(), run.app.path(),
                                         run.R_dir, "0", "d"},
                                        run.out / "log.txt", RLIMIT_AS, 48 << 20);
    const std::string printed = read_file(run.out / "log.txt");
    EXPECT_EQ(status, qova::kRunFailed) << printed;
    EXPECT_EQ(last_line(printed), "Memory ran out: the run needs more memory than the system gives it\n") << printed;
#endif
}

// A signal that ends qova while it writes a file of its own (here the working copy of an
// alignment with an 8 MB comment line) leaves no temporary file of it. The copy is
// written in a few milliseconds, which a busy machine may not give the watching thread:
// a run that ends before it is seen is tried again.
TEST(QovaRunBoundaries, SignalWhileWritingLeavesNoTemporaryFile)
{
    ScratchDir input;
    copy_fixture_inputs(input.path());
    const std::string alignment = read_file(input / "single.pir");
    const std::size_t first_line_end = alignment.find('\n');
    write_file(input / "single.pir", alignment.substr(0, first_line_end) + " " + std::string(8 << 20, 'x') +
                                         alignment.substr(first_line_end));
    constexpr int kTries = 20;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        bool seen = false;
        for (int attempt = 0; attempt < kTries && !seen; ++attempt) {
            QovaRun run;
            run.lay_out();
            const std::string part = run.out / "1yeb__temp/single.pir.part";
            const pid_t qova = start_qova(
                {input.path(), "single.pir", "1yeb_", run.out.path(), run.app.path(), run.R_dir, "0", "d"},
                run.out / "log.txt");
            ASSERT_GT(qova, 0);

            int status = 0;
            while (!(seen = exists(part)) && waitpid(qova, &status, WNOHANG) == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            if (!seen) continue;
            kill(qova, signal);
            waitpid(qova, &status, 0);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "signal " << signal << ": " << status;
            EXPECT_FALSE(exists(part)) << "signal " << signal;
        }
        EXPECT_TRUE(seen) << "signal " << signal << ": no run of " << kTries
                          << " was seen writing the alignment's copy";
    }
}

// A user's file under a name the run writes later, saved while the run works (here as R
// draws for the first time), stops the run as it comes to write there, naming the file,
// which stays as it was; so does a user's folder where the run makes a domain folder
// beyond the first, which the run looks at once it knows its domains.
TEST(QovaRunBoundaries, UsersFileSavedWhileTheRunWorksStaysTheirs)
{
    const std::string unlisted = "; the folder's record qova.record does not list it as ";
    const std::string move = " there by a qova run: move it or choose another output folder\n";
    const struct {
        const char* alignment;
        const char* saved;       // in the output folder
        bool while_running;      // saved as R first runs, else before the run
    } cases[] = {
        {"cytc.pir", "tmp.pdb", true},
        {"cytc.pir", "tmp2.pdb", true},
        {"cytc.pir", "1yeb__complete.pdb", true},
        {"cytc.pir", "1yeb__complete.rebuilt.pdb", true},
        {"cytc.pir", "1yeb_.pdb", true},
        {"two_domains.pir", "2/notes.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        QovaRun run;
        run.lay_out();
        const std::string saved = run.out / c.saved;
        fs::create_directories(fs::path(saved).parent_path());
        if (c.while_running) {
            run.R_dir = run.app / "saving_r/";
            fs::create_directory(run.R_dir);
            write_file(run.R_dir + "R", "#!/bin/sh\n[ -e " + saved + " ] || echo \"the user's own file\" > " + saved +
                                            "\nexec " + fake_r_dir() + "R \"$@\"\n");
            fs::permissions(run.R_dir + "R", fs::perms::owner_all);
        } else {
            write_file(saved, "the user's own file\n");
        }
        run.qova(fixture_input_dir(), c.alignment, "1yeb_");
        EXPECT_EQ(run.status, qova::kRunFailed) << run.printed;
        const std::string name = c.saved;
        const std::string refusal =
            name.find('/') == std::string::npos
                ? "the output folder holds " + saved + ", and the run writes a file of that name" + unlisted + "left" +
                      move
                : "the output folder holds " + run.out / "2/" + ", and the run makes its domain folder 2 there" +
                      unlisted + "made" + move;
        EXPECT_EQ(last_line(run.printed), refusal) << run.printed;
        EXPECT_EQ(read_file(saved), "the user's own file\n");
    }
}

// qova started with SIGINT ignored (a script's background job) keeps its programs out of
// reach of a SIGINT sent to its process group, which R would take back whatever it
// started with: here an R that fails when it shares qova's group.
TEST(QovaRunBoundaries, SignalIgnoredAtStartStaysIgnoredByThePrograms)
{
    QovaRun run;
    run.lay_out();
    run.R_dir = run.app / "grouped_r/";
    fs::create_directory(run.R_dir);
    write_file(run.R_dir + "R", "#!/bin/sh\n[ \"$(cut -d' ' -f5 /proc/$$/stat)\" != \"$(cut -d' ' -f5 /proc/$PPID/stat)\" ] "
                                "|| { echo 'R shares the process group of qova' >&2; exit 1; }\nexec " +
                                    fake_r_dir() + "R \"$@\"\n");
    fs::permissions(run.R_dir + "R", fs::perms::owner_all);
    const std::vector<std::string> words{QOVA_EXECUTABLE, fixture_input_dir(), "cytc.pir", "1yeb_", run.out.path(),
                                         run.app.path(), run.R_dir, "0", "d"};
    std::vector<char*> argv;
    for (const auto& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const std::string log = run.out / "log.txt";
    const pid_t qova = fork();
    if (qova == 0) {
        const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(output, STDOUT_FILENO);
        std::signal(SIGINT, SIG_IGN);
        execv(argv[0], argv.data());
        _exit(126);
    }
    int status = 0;
    waitpid(qova, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == qova::kRunComplete) << read_file(log);
}
