// How a qova run ends when a stage cannot do its work: an outside program that
// fails, a disk that fills up, an output folder that cannot be written, a run
// killed outright. Each case names its real cause once and stops there, with the
// status the README gives, and leaves every file that was there before the run as
// it was. Stand-ins of the outside programs provide the failures.
#include "OutsidePrograms.h"
#include "PipelineDriver.h"
#include "QovaTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace qova_test;

namespace fs = std::filesystem;

namespace {

// A run in a folder of its own: inputs in in/, the output folder out/, the program
// folder app/; the log lies beside them, so a full output folder does not lose it.
struct FolderRun {
    ScratchDir top;
    std::string in = top / "in/", out = top / "out/", app = top / "app/", R_dir = fake_r_dir();
    int status = -1;
    std::string printed;

    FolderRun()
    {
        fs::create_directories(in);
        fs::create_directories(out);
        for (const auto& entry : fs::directory_iterator(fixture_input_dir()))
            fs::copy_file(entry.path(), in + entry.path().filename().string());
        write_file(out + "notes.txt", "the user's own notes\n");
        lay_out_app_dir(app);
    }

    // A program in the program folder (or R's folder) replaced by a shell script. The
    // laid-out folder links to the build's programs: the link goes, never what it names.
    void stand_in(const std::string& path, const std::string& script)
    {
        const fs::path folder = fs::path(path).parent_path();
        if (fs::is_symlink(folder))
            fs::remove(folder);
        if (fs::is_symlink(path))
            fs::remove(path);
        ASSERT_FALSE(exists(path) && fs::canonical(path).string().rfind(top.path(), 0) != 0) << path;
        fs::remove(path);
        fs::create_directories(folder);
        write_file(path, "#!/bin/sh\n" + script);
        fs::permissions(path, fs::perms::owner_all);
    }

    void qova(const std::string& aln, const std::string& output)
    {
        status = run_qova({in, aln, "1yeb_", output, app, R_dir, "0", "d"}, top / "log.txt");
        printed = read_file(top / "log.txt");
    }
    bool said(const std::string& text) const { return printed.find(text) != std::string::npos; }
};

// The files under the folder without the run's log.
std::map<std::string, std::string> files_before(const FolderRun& run)
{
    auto files = files_under(run.top.path());
    files.erase(run.top / "log.txt");
    return files;
}

// The files a run makes for a moment only: the short-named copies TMscore works on and
// its superposition files, R's scripts and draws, and a file being written.
bool is_scratch_file(const std::string& path)
{
    const std::string name = fs::path(path).filename().string();
    const auto ends_with = [&name](const std::string& end) {
        return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
    };
    return name == "tm_first.pdb" || name == "tm_second.pdb" || name.rfind("tm_superposed.txt", 0) == 0 ||
           ends_with("_MASS.R") || ends_with("_samples.txt") || ends_with(".part");
}

bool is_root()
{
    return geteuid() == 0;
}

// A small file system of its own for the output folder, unmounted when the row ends.
class SmallDisk {
public:
    SmallDisk(const std::string& folder, const std::string& options) : folder_(folder)
    {
        mounted_ = mount("qova_test", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    bool read_only()
    {
        return mount("qova_test", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::string folder_;
    bool mounted_ = false;
};

struct StageFailure {
    const char* name;
    const char* aln;
    // Changes the run's folders before it starts; a text when the row cannot run here (why).
    std::function<std::string(FolderRun&, std::unique_ptr<SmallDisk>&)> prepare;
    int status;
    std::vector<std::string> said;      // with <out>, <app>, <in> and <R> for the folders
    std::vector<std::string> not_said;
    std::function<void(const FolderRun&)> check;
};

std::string with_folders(std::string text, const FolderRun& run)
{
    for (const auto& [mark, folder] : {std::pair<std::string, std::string>{"<out>", run.out},
                                       {"<app>", run.app},
                                       {"<in>", run.in},
                                       {"<R>", run.R_dir}})
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.replace(at, mark.size(), folder);
    return text;
}

// The number of residues of the gap-free target, the last sequence of the alignment.
std::size_t target_length(const std::string& alignment)
{
    const auto lines = lines_of(alignment);
    std::string sequence = lines.size() >= 2 ? lines[lines.size() - 2] : "";
    while (!sequence.empty() && sequence.back() == '*')
        sequence.pop_back();
    return sequence.size();
}

bool has_alpha_atoms(const std::string& model, std::size_t count)
{
    std::size_t alphas = 0;
    for (const auto& line : lines_of(model))
        alphas += line.rfind("ATOM", 0) == 0 && line.size() > 16 && line.substr(12, 4) == " CA ";
    return alphas == count;
}

// The ruler TMscore prints over its residue alignment, its last line: "1234567890" over and over.
std::string ruler(std::size_t length)
{
    std::string digits;
    while (digits.size() < length)
        digits += "1234567890";
    return digits.substr(0, length);
}

const std::vector<std::string> kWrongBlame = {"please check alignment file!", "please check templates!",
                                              "please check alignment and templates!"};

std::vector<std::string> wrong_blame_and(std::vector<std::string> more)
{
    more.insert(more.end(), kWrongBlame.begin(), kWrongBlame.end());
    return more;
}

// The output folder on a small disk of `size`: the size decides which stage meets the
// full disk first; whichever it is, the write that fails is named with the system's
// reason, and nothing else.
StageFailure full_disk_row(const char* name, std::string size)
{
    return {name, "cytc.pir",
            [size](FolderRun& run, std::unique_ptr<SmallDisk>& disk) {
                if (!is_root())
                    return std::string("mounting a small file system needs root");
                fs::remove(run.out + "notes.txt");
                disk = std::make_unique<SmallDisk>(run.out, size);
                if (!disk->mounted())
                    return std::string("tmpfs cannot be mounted here");
                write_file(run.out + "notes.txt", "the user's own notes\n");
                return std::string();
            },
            qova::kRunFailed,
            {": No space left on device\n"},
            wrong_blame_and({"pulchra", "the missing backbone can not be built", "the missing sidechain can not be built",
                             "Tupex4 ended", "cannot open"}),
            [](const FolderRun& run) {
                EXPECT_NE(run.printed.find("cannot write " + run.out), std::string::npos) << run.printed;
                EXPECT_FALSE(exists(run.out + "1yeb_.pdb"));
                for (const auto& [path, content] : files_under(run.out))
                    EXPECT_NE(fs::path(path).extension(), ".part") << path << ": a partly written file is left";
            }};
}

const StageFailure kFailures[] = {
    {"TMscore failing", "cytc.pir",
     [](FolderRun& run, auto&) {
         run.stand_in(run.app + "tools/TMscore", "echo 'Cannot open file' >&2\nexit 1\n");
         return std::string();
     },
     qova::kRunFailed,
     {"the structures cannot be compared: <app>/tools/TMscore ended with status 1: Cannot open file\n"},
     wrong_blame_and({"Template 1cih_ score: 0\n"}),
     [](const FolderRun& run) { EXPECT_FALSE(exists(run.out + "1yeb_.pdb")); }},
    {"TMscore crashing", "cytc.pir",
     [](FolderRun& run, auto&) {
         run.stand_in(run.app + "tools/TMscore", "kill -SEGV $$\n");
         return std::string();
     },
     qova::kRunFailed,
     {"the structures cannot be compared: <app>/tools/TMscore was ended by signal 11 (Segmentation fault)\n"},
     kWrongBlame,
     [](const FolderRun& run) { EXPECT_FALSE(exists(run.out + "1yeb_.pdb")); }},
    {"calRW failing", "cytc.pir",
     [](FolderRun& run, auto&) {
         run.stand_in(run.app + "tools/calRW/calRW", "echo 'calRW: no energy today' >&2\nexit 2\n");
         return std::string();
     },
     qova::kRunFailed,
     {"the energy of <out>1/1yeb__complete_unfixed1.pdb cannot be computed: <app>/tools/calRW/calRW ended with "
      "status 2: calRW: no energy today\n"},
     wrong_blame_and({"refining unfixed residues is skipped", "the consensus positions stand"}),
     [](const FolderRun& run) { EXPECT_FALSE(exists(run.out + "1yeb_.pdb")); }},
    {"R failing", "inner_gap.pir",
     [](FolderRun& run, auto&) {
         run.R_dir = run.top / "r/";
         run.stand_in(run.R_dir + "R",
                      "echo \"Error in library(MASS) : there is no package called 'MASS'\" >&2\nexit 1\n");
         return std::string();
     },
     qova::kRunFailed,
     {"R failed, the positions cannot be drawn: <R>R ended with status 1: Error in library(MASS) : there is no "
      "package called 'MASS'\n"},
     wrong_blame_and({"dividing domains failed!"}),
     [](const FolderRun& run) { EXPECT_FALSE(exists(run.out + "1yeb_.pdb")); }},
    {"R printing no draws", "inner_gap.pir",
     [](FolderRun& run, auto&) {
         run.R_dir = run.top / "r/";
         run.stand_in(run.R_dir + "R", "cat >/dev/null\nexit 0\n");
         return std::string();
     },
     qova::kRunFailed,
     {"R failed, the positions cannot be drawn: <R>R ended with status 0, but it printed 0 rows of positions where "
      "900 were asked for\n"},
     wrong_blame_and({"dividing domains failed!"}),
     [](const FolderRun& run) { EXPECT_FALSE(exists(run.out + "1yeb_.pdb")); }},
    {"R drawing NaN", "cytc.pir",
     [](FolderRun& run, auto&) {
         run.R_dir = run.top / "r/";
         run.stand_in(run.R_dir + "R", "while read -r line; do\n"
                                       "  echo \"> $line\"\n"
                                       "  case \"$line\" in mvrnorm*)\n"
                                       "    echo '     [,1] [,2] [,3]'\n"
                                       "    i=1\n"
                                       "    while [ $i -le 100 ]; do echo \"[$i,]  NaN  NaN  NaN\"; i=$((i+1)); done;;\n"
                                       "  esac\n"
                                       "done\n");
         return std::string();
     },
     qova::kRunFailed,
     {"R failed, the positions cannot be drawn: <R>R ended with status 0, but the row \"[1,]  NaN  NaN  NaN\" is no "
      "position: 'NaN' is not a number\n"},
     kWrongBlame,
     [](const FolderRun& run) { EXPECT_FALSE(exists(run.out + "1yeb_.pdb")); }},
    {"backbone builder failing", "single.pir",
     [](FolderRun& run, auto&) {
         run.stand_in(run.app + "tools/pulchra_306/pulchra", "echo 'pulchra: bad trace' >&2\nexit 4\n");
         return std::string();
     },
     qova::kOnlyCalphaModel,
     {"the missing backbone can not be built\n<app>tools/pulchra_306/pulchra ended with status 4: pulchra: bad trace\n"},
     kWrongBlame,
     [](const FolderRun& run) {
         // Status 2: the final model is the whole C-alpha model.
         EXPECT_EQ(read_file(run.out + "1yeb_.pdb"), read_file(run.out + "1yeb__complete.pdb"));
         EXPECT_TRUE(has_alpha_atoms(run.out + "1yeb_.pdb", target_length(run.out + "1yeb__align.pir")));
         EXPECT_FALSE(exists(run.out + "1yeb__complete_Tupex.pdb"));
     }},
    {"Tupex4 failing", "single.pir",
     [](FolderRun& run, auto&) {
         run.stand_in(run.app + "tools/tupex/Tupex4", "echo 'cannot read the input' >&2\nexit 3\n");
         return std::string();
     },
     qova::kOnlyBackboneModel,
     {"<app>tools/tupex/Tupex4 ended with status 3: cannot read the input\n",
      "the final model is the rebuilt backbone without side chains\n"},
     kWrongBlame,
     [](const FolderRun& run) {
         // No side-chain model is written under a name that claims side chains.
         EXPECT_FALSE(exists(run.out + "1yeb__complete_Tupex.pdb"));
         EXPECT_EQ(read_file(run.out + "1yeb_.pdb"), read_file(run.out + "1yeb__complete.rebuilt.pdb"));
     }},
    // Programs that end with status 0 but give nothing usable fail as if their status said so.
    {"calRW printing nothing", "cytc.pir",
     [](FolderRun& run, auto&) {
         run.stand_in(run.app + "tools/calRW/calRW", "exit 0\n");
         return std::string();
     },
     qova::kRunFailed,
     {"the energy of <out>1/1yeb__complete_unfixed1.pdb cannot be computed: <app>/tools/calRW/calRW ended with "
      "status 0, but it printed no energy (a finite number after \"=\" on its first line); it printed nothing\n"},
     wrong_blame_and({"global_quality_old: 0\n"}),
     [](const FolderRun& run) { EXPECT_FALSE(exists(run.out + "1yeb_.pdb")); }},
    {"calRW printing an energy that is not a number", "cytc.pir",
     [](FolderRun& run, auto&) {
         run.stand_in(run.app + "tools/calRW/calRW", "echo 'calRW energy = nan'\n");
         return std::string();
     },
     qova::kRunFailed,
     {"the energy of <out>1/1yeb__complete_unfixed1.pdb cannot be computed: <app>/tools/calRW/calRW ended with "
      "status 0, but it printed no energy (a finite number after \"=\" on its first line); it printed last "
      "\"calRW energy = nan\"\n"},
     kWrongBlame,
     [](const FolderRun& run) { EXPECT_FALSE(exists(run.out + "1yeb_.pdb")); }},
    {"calRW ending with status 0 after an error", "cytc.pir",
     [](FolderRun& run, auto&) {
         run.stand_in(run.app + "tools/calRW/calRW", "echo 'Usage: calRW model.pdb'\necho 'cannot read the model' >&2\n");
         return std::string();
     },
     qova::kRunFailed,
     {"the energy of <out>1/1yeb__complete_unfixed1.pdb cannot be computed: <app>/tools/calRW/calRW ended with "
      "status 0, but it printed no energy (a finite number after \"=\" on its first line); it printed last "
      "\"Usage: calRW model.pdb\", its error output ends with \"cannot read the model\"\n"},
     kWrongBlame,
     [](const FolderRun& run) { EXPECT_FALSE(exists(run.out + "1yeb_.pdb")); }},
    {"TMscore printing nothing", "cytc.pir",
     [](FolderRun& run, auto&) {
         run.stand_in(run.app + "tools/TMscore", "exit 0\n");
         return std::string();
     },
     qova::kRunFailed,
     {"the structures cannot be compared: <app>/tools/TMscore ended with status 0, but its report holds no "
      "\"TM-score\" line; it printed nothing\n"},
     wrong_blame_and({"score: 0\n"}),
     [](const FolderRun& run) { EXPECT_FALSE(exists(run.out + "1yeb_.pdb")); }},
    {"TMscore ending with status 0 after an error", "cytc.pir",
     [](FolderRun& run, auto&) {
         run.stand_in(run.app + "tools/TMscore", "echo 'Fortran runtime error: Cannot open file' >&2\n");
         return std::string();
     },
     qova::kRunFailed,
     {"the structures cannot be compared: <app>/tools/TMscore ended with status 0, but its report holds no "
      "\"TM-score\" line; its error output ends with \"Fortran runtime error: Cannot open file\"\n"},
     wrong_blame_and({"score: 0\n"}),
     [](const FolderRun& run) { EXPECT_FALSE(exists(run.out + "1yeb_.pdb")); }},
    {"TMscore giving a score that is not a number", "cytc.pir",
     [](FolderRun& run, auto&) {
         run.stand_in(run.app + "tools/TMscore", "echo 'TM-score    = nan     (d0= 3.95)'\n");
         return std::string();
     },
     qova::kRunFailed,
     {"TMscore's report gives a TM-score that is not a number from 0 to 1", "): \"TM-score    = nan     (d0= 3.95)\"\n"},
     wrong_blame_and({"score: 0\n"}),
     [](const FolderRun& run) { EXPECT_FALSE(exists(run.out + "1yeb_.pdb")); }},
    {"TMscore cutting its superposition short", "cytc.pir",
     [](FolderRun& run, auto&) {
         // The real program, whose -o file then loses all but its first three atoms.
         run.stand_in(run.app + "tools/TMscore",
                      "/usr/bin/TMscore \"$@\" || exit\n"
                      "[ \"$3\" = -o ] || exit 0\n"
                      "awk '/^ATOM/ && ++n > 3 { exit } { print }' \"$4\" > cut.txt && mv cut.txt \"$4\"\n");
         return std::string();
     },
     qova::kRunFailed,
     {"the structures cannot be compared: <app>/tools/TMscore ended with status 0, but its superposition "
      "tm_superposed.txt lacks residues 4 to 108 of the 108 it was given; it printed last \"" + ruler(108) + "\"\n"},
     kWrongBlame,
     [](const FolderRun& run) { EXPECT_FALSE(exists(run.out + "1yeb_.pdb")); }},
    {"backbone builder writing an empty model", "single.pir",
     [](FolderRun& run, auto&) {
         run.stand_in(run.app + "tools/pulchra_306/pulchra", "for model; do :; done\n: > \"${model%.pdb}.rebuilt.pdb\"\n");
         return std::string();
     },
     qova::kOnlyCalphaModel,
     {"the missing backbone can not be built\n<app>tools/pulchra_306/pulchra ended with status 0, but its model "
      "<out>1yeb__complete.rebuilt.pdb holds no atom; its error output is empty\n"},
     wrong_blame_and({"the missing backbone has been built"}),
     [](const FolderRun& run) {
         EXPECT_EQ(read_file(run.out + "1yeb_.pdb"), read_file(run.out + "1yeb__complete.pdb"));
         EXPECT_FALSE(exists(run.out + "1yeb__complete.rebuilt.pdb"));
     }},
    {"backbone builder cutting its model short", "single.pir",
     [](FolderRun& run, auto&) {
         // The real program, whose model then keeps the backbone of its first six residues.
         run.stand_in(run.app + "tools/pulchra_306/pulchra",
                      "for model; do :; done\n" QOVA_APP_DIR "tools/pulchra_306/pulchra \"$@\" || exit\n"
                      "rebuilt=\"${model%.pdb}.rebuilt.pdb\"\n"
                      "grep -m 24 '^ATOM' \"$rebuilt\" > \"$rebuilt.cut\" && mv \"$rebuilt.cut\" \"$rebuilt\"\n");
         return std::string();
     },
     qova::kOnlyCalphaModel,
     {"the missing backbone can not be built\n<app>tools/pulchra_306/pulchra ended with status 0, but its model "
      "<out>1yeb__complete.rebuilt.pdb lacks residues 7 to "},
     wrong_blame_and({"the missing backbone has been built"}),
     [](const FolderRun& run) {
         EXPECT_TRUE(has_alpha_atoms(run.out + "1yeb_.pdb", target_length(run.out + "1yeb__align.pir")));
         EXPECT_FALSE(exists(run.out + "1yeb__complete.rebuilt.pdb"));
     }},
    {"Tupex4 writing an empty model", "single.pir",
     [](FolderRun& run, auto&) {
         run.stand_in(run.app + "tools/tupex/Tupex4", ": > \"$6\"\n");
         return std::string();
     },
     qova::kOnlyBackboneModel,
     {"the missing sidechain can not be built\n<app>tools/tupex/Tupex4 ended with status 0, but its model "
      "<out>1yeb__complete_Tupex.pdb holds no atom; its error output is empty\n"},
     wrong_blame_and({"the missing sidechain has been built"}),
     [](const FolderRun& run) {
         EXPECT_FALSE(exists(run.out + "1yeb__complete_Tupex.pdb"));
         EXPECT_EQ(read_file(run.out + "1yeb_.pdb"), read_file(run.out + "1yeb__complete.rebuilt.pdb"));
     }},
    {"Tupex4 cutting its model short", "single.pir",
     [](FolderRun& run, auto&) {
         // Arguments: -p <ini> -i <backbone> -o <model>; the model keeps ten residues.
         run.stand_in(run.app + "tools/tupex/Tupex4", "head -n 40 \"$4\" > \"$6\"\n");
         return std::string();
     },
     qova::kOnlyBackboneModel,
     {"the missing sidechain can not be built\n<app>tools/tupex/Tupex4 ended with status 0, but its model "
      "<out>1yeb__complete_Tupex.pdb lacks residues 11 to "},
     wrong_blame_and({"the missing sidechain has been built"}),
     [](const FolderRun& run) {
         EXPECT_FALSE(exists(run.out + "1yeb__complete_Tupex.pdb"));
         EXPECT_EQ(read_file(run.out + "1yeb_.pdb"), read_file(run.out + "1yeb__complete.rebuilt.pdb"));
     }},
    {"Tupex4 writing a residue a second time", "single.pir",
     [](FolderRun& run, auto&) {
         // Arguments: -p <ini> -i <backbone> -o <model>; the model is the backbone, then its first residue again.
         run.stand_in(run.app + "tools/tupex/Tupex4", "cp \"$4\" \"$6\"\ngrep -m 4 '^ATOM' \"$4\" >> \"$6\"\n");
         return std::string();
     },
     qova::kOnlyBackboneModel,
     {"the missing sidechain can not be built\n<app>tools/tupex/Tupex4 ended with status 0, but its model "
      "<out>1yeb__complete_Tupex.pdb holds residue 1 a second time, after residue 108"},
     wrong_blame_and({"the missing sidechain has been built"}),
     [](const FolderRun& run) {
         EXPECT_FALSE(exists(run.out + "1yeb__complete_Tupex.pdb"));
         EXPECT_EQ(read_file(run.out + "1yeb_.pdb"), read_file(run.out + "1yeb__complete.rebuilt.pdb"));
     }},
    full_disk_row("output folder on a full disk: template preparation", "size=160k"),
    full_disk_row("output folder on a full disk: model building", "size=1000k"),
    full_disk_row("output folder on a full disk: side chains", "size=1100k"),
    {"read-only output folder holding a lock file", "single.pir",
     [](FolderRun& run, std::unique_ptr<SmallDisk>& disk) {
         fs::remove(run.out + "notes.txt");
         if (is_root()) {
             disk = std::make_unique<SmallDisk>(run.out, "size=1m");
             if (!disk->mounted())
                 return std::string("tmpfs cannot be mounted here");
         }
         write_file(run.out + "qova.lock", "");
         write_file(run.out + "notes.txt", "the user's own notes\n");
         if (is_root() ? !disk->read_only() : chmod(run.out.c_str(), 0555) != 0)
             return std::string("the output folder cannot be made read-only");
         return std::string();
     },
     qova::kRunFailed,
     {},
     {},
     [](const FolderRun& run) {
         EXPECT_EQ(run.printed, "the output folder cannot be written: " + run.out + ": " +
                                    (is_root() ? "Read-only file system" : "Permission denied") + "\n");
         chmod(run.out.c_str(), 0755);
     }},
};

}  // namespace

TEST(QovaStageFailures, EachFailureNamesItsCauseAndStopsThere)
{
    for (const auto& c : kFailures) {
        FolderRun run;
        std::unique_ptr<SmallDisk> disk;
        const std::string skipped = c.prepare(run, disk);
        if (!skipped.empty()) {
            std::cout << "[  SKIPPED ] " << c.name << ": " << skipped << '\n';
            continue;
        }
        const auto before = files_before(run);
        run.qova(c.aln, run.out);
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.printed;
        for (const auto& text : c.said)
            EXPECT_TRUE(run.said(with_folders(text, run))) << c.name << ": " << with_folders(text, run) << "\n"
                                                           << run.printed;
        for (const auto& text : c.not_said)
            EXPECT_FALSE(run.said(text)) << c.name << ": " << text << "\n" << run.printed;
        // A failure is told once, as the last line.
        if (!c.said.empty() && c.status == qova::kRunFailed) {
            const std::string last = with_folders(c.said.back(), run);
            EXPECT_EQ(run.printed.size() >= last.size() ? run.printed.substr(run.printed.size() - last.size()) : "",
                      last)
                << c.name;
        }
        c.check(run);
        for (const auto& [path, content] : files_under(run.out))
            EXPECT_FALSE(is_scratch_file(path)) << c.name << ": " << path << " is left behind";
        const auto after = files_before(run);
        for (const auto& [path, content] : before) {
            const auto now = after.find(path);
            ASSERT_NE(now, after.end()) << c.name << ": " << path << " is gone";
            EXPECT_EQ(now->second, content) << c.name << ": " << path << " changed";
        }
    }
}

// What a failure message keeps of a program's error output: its last lines, without
// a Fortran runtime's backtrace, in printable characters and of bounded length.
TEST(QovaStageFailures, EndOfErrorOutput)
{
    EXPECT_EQ(qova::error_output_end(""), "");
    EXPECT_EQ(qova::error_output_end("one\n\ntwo\nthree\nfour\n"), "two / three / four");
    EXPECT_EQ(qova::error_output_end("At line 194 of file TMscore.f (unit = 10)\n"
                                     "Fortran runtime error: Cannot open file 'x.pdb': No such file or directory\n\n"
                                     "Error termination. Backtrace:\n#0  0x7f9bb5a218c2 in ???\n"),
              "At line 194 of file TMscore.f (unit = 10) / Fortran runtime error: Cannot open file 'x.pdb': No "
              "such file or directory");
    EXPECT_EQ(qova::error_output_end("a\tb\x01\xc3\xa9\n"), "a b ??");
    const std::string end = qova::error_output_end(std::string(5000, 'x') + "\n");
    EXPECT_EQ(end, "..." + std::string(300, 'x'));
}

// An output folder whose path is far longer than TMscore can open still gives a
// model: TMscore works on short names in a scratch folder of the run.
TEST(QovaStageFailures, LongOutputFolderIsModelled)
{
    FolderRun run;
    std::string output = run.out;
    while (output.size() < 540)
        output += std::string(60, 'x') + "/";
    fs::create_directories(output);
    run.qova("cytc.pir", output);
    EXPECT_EQ(run.status, qova::kRunComplete) << run.printed;
    EXPECT_TRUE(exists(output + "1yeb_.pdb"));
    EXPECT_FALSE(run.said("score: 0\n")) << run.printed;
}

// An output folder whose path leaves the run's own files just room enough (40 characters
// below the system's limit) is modelled with Debian's R, whose temporary folder's path
// there passed R's own limit (R died by SIGSEGV): R is given it by its name in its folder.
TEST(QovaStageFailures, OutputFolderNearThePathLimitIsModelledWithR)
{
    ASSERT_TRUE(exists(real_r_dir() + "R")) << "R is missing: install the Debian packages r-base-core and r-cran-mass";
    FolderRun run;
    run.R_dir = real_r_dir();
    const std::size_t length = PATH_MAX - 1 - 40;
    std::string output = run.out;
    if (output.size() + 100 > length)
        GTEST_SKIP() << "the temporary folder's path " << run.out << " leaves no room below the limit";
    while (output.size() + 70 < length)
        output += std::string(60, 'x') + "/";
    output += std::string(length - output.size() - 1, 'y') + "/";
    ASSERT_EQ(output.size(), length);
    fs::create_directories(output);
    run.qova("cytc.pir", output);
    EXPECT_EQ(run.status, qova::kRunComplete) << run.printed;
}

namespace {

// Waits up to the time given for a process of this test (a child, or an orphan
// handed to this test as their reaper) to end; how it ended, or nothing.
std::optional<int> wait_for_end(pid_t pid, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

pid_t wait_for_pid_file(const std::string& file, pid_t qova)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!exists(file) && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(qova, &status, WNOHANG) == qova)
            return 0;  // qova ended before the program started
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exists(file) ? std::stoi(read_file(file)) : 0;
}

}  // namespace

// qova killed with SIGKILL, which it cannot catch, while Tupex4 runs and while R
// runs: the program it started is ended by the system at once, and the output
// folder stays locked while anything the run started still lives: a second run
// started at once is refused until then, and goes through afterwards.
TEST(QovaStageFailures, KilledRunLeavesNoProgramAndNoFreeFolderBehind)
{
    // Orphans of qova's programs come to this test, which can then tell when they end.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const struct {
        const char* stage;
        const char* aln;
        bool in_r;            // the stand-in is R, else Tupex4
        bool leaves_helper;   // the stand-in starts a helper of its own that outlives it by 3 s
    } cases[] = {
        {"Tupex4", "single.pir", false, false},
        {"Tupex4 with a helper of its own", "single.pir", false, true},
        {"R", "cytc.pir", true, false},
    };
    for (const auto& c : cases) {
        FolderRun run;
        const std::string pid_file = run.top / "program.pid", helper_file = run.top / "helper.pid";
        const std::string helper = c.leaves_helper ? "sleep 3 &\necho $! > " + helper_file + "\n" : "";
        const std::string script =
            helper + "echo $$ > " + pid_file + ".part\nmv " + pid_file + ".part " + pid_file + "\nexec sleep 60\n";
        if (c.in_r) {
            run.R_dir = run.top / "r/";
            run.stand_in(run.R_dir + "R", script);
        } else {
            run.stand_in(run.app + "tools/tupex/Tupex4", script);
        }
        const auto before = files_before(run);
        const pid_t qova =
            start_qova({run.in, c.aln, "1yeb_", run.out, run.app, run.R_dir, "0", "d"}, run.top / "log.txt");
        ASSERT_GT(qova, 0);
        const pid_t program = wait_for_pid_file(pid_file, qova);
        ASSERT_GT(program, 0) << c.stage << ": the stand-in did not start\n" << read_file(run.top / "log.txt");

        kill(qova, SIGKILL);
        ASSERT_TRUE(wait_for_end(qova, std::chrono::seconds(10))) << c.stage;
        // A second run started at once.
        FolderRun second;
        second.qova("single.pir", run.out);

        const auto ended = wait_for_end(program, std::chrono::seconds(5));
        ASSERT_TRUE(ended) << c.stage << ": the program outlived qova";
        EXPECT_TRUE(WIFSIGNALED(*ended) && WTERMSIG(*ended) == SIGKILL) << c.stage;
        const std::string refusal = "another qova run is using the output folder " + run.out +
                                    ": wait for it to end or choose another output folder\n";
        if (c.leaves_helper) {
            // The helper still held the folder: the second run was refused and wrote nothing there.
            EXPECT_EQ(second.printed, refusal) << c.stage;
            EXPECT_FALSE(exists(run.out + "1yeb_.pdb")) << c.stage;
            const pid_t helper_pid = std::stoi(read_file(helper_file));
            ASSERT_TRUE(wait_for_end(helper_pid, std::chrono::seconds(10))) << c.stage;
            second.qova("single.pir", run.out);
        } else if (second.printed == refusal) {
            // The program was still on its way out when the second run looked.
            second.qova("single.pir", run.out);
        }
        // Once everything of the first run has ended, the folder is free again.
        EXPECT_EQ(second.status, qova::kRunComplete) << c.stage << "\n" << second.printed;
        const auto after = files_before(run);
        for (const auto& [path, content] : before) {
            const bool users = path.rfind(run.out, 0) != 0 || path == run.out + "notes.txt";
            const auto now = after.find(path);
            EXPECT_TRUE(!users || (now != after.end() && now->second == content)) << c.stage << ": " << path;
        }
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// qova ended by SIGTERM while TMscore works on its short-named copies, and while R
// works on its script: the scratch files go with the run.
TEST(QovaStageFailures, TerminatedRunLeavesNoScratchFile)
{
    for (const bool in_r : {false, true}) {
        FolderRun run;
        const std::string pid_file = run.top / "program.pid";
        const std::string script = "echo $$ > " + pid_file + ".part\nmv " + pid_file + ".part " + pid_file +
                                   "\nexec sleep 60\n";
        if (in_r) {
            run.R_dir = run.top / "r/";
            run.stand_in(run.R_dir + "R", script);
        } else {
            run.stand_in(run.app + "tools/TMscore", script);
        }
        const pid_t qova =
            start_qova({run.in, "cytc.pir", "1yeb_", run.out, run.app, run.R_dir, "0", "d"}, run.top / "log.txt");
        ASSERT_GT(qova, 0);
        const pid_t program = wait_for_pid_file(pid_file, qova);
        EXPECT_GT(program, 0) << "the stand-in did not start\n" << read_file(run.top / "log.txt");
        kill(qova, SIGTERM);
        const auto ended = wait_for_end(qova, std::chrono::seconds(30));
        ASSERT_TRUE(ended) << (in_r ? "R" : "TMscore");
        EXPECT_TRUE(WIFSIGNALED(*ended) && WTERMSIG(*ended) == SIGTERM);
        for (const auto& [path, content] : files_under(run.out))
            EXPECT_FALSE(is_scratch_file(path)) << (in_r ? "R: " : "TMscore: ") << path << " is left behind";
    }
}

namespace {

// Whether an entry under the folder (at any depth) has a name that begins with `prefix`
// (and ends with `suffix`).
bool holds_entry_named(const std::string& folder, const std::string& prefix, const std::string& suffix = "")
{
    std::error_code error;
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(suffix))
            return true;
    }
    return false;
}

}  // namespace

// qova ended by SIGTERM while Debian's R draws positions (the elastase case), with TMPDIR
// set: R kept its temporary folder (RtmpXXXXXX) in the run's scratch space, and nothing
// of it is left, neither in TMPDIR nor in the output folder.
TEST(QovaStageFailures, TerminatedRunLeavesNothingOfR)
{
    ASSERT_TRUE(exists(real_r_dir() + "R")) << "R is missing: install the Debian packages r-base-core and r-cran-mass";
    ScratchDir out, app, temporary;
    lay_out_app_dir(app.path());
    const char* const inherited = std::getenv("TMPDIR");
    const std::optional<std::string> kept = inherited ? std::optional<std::string>(inherited) : std::nullopt;
    setenv("TMPDIR", temporary.path().c_str(), 1);
    const pid_t qova = start_qova({shared_case_input_dir("elastase"), "1bmaA.pir", "1bmaA", out.path(), app.path(),
                                   real_r_dir(), "0", "d"},
                                  out / "log.txt");
    if (kept)
        setenv("TMPDIR", kept->c_str(), 1);
    else
        unsetenv("TMPDIR");
    ASSERT_GT(qova, 0);

    // R makes its temporary folder as it starts, wherever TMPDIR leads it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    bool drawing = false;
    while (!(drawing = holds_entry_named(temporary.path(), "Rtmp") || holds_entry_named(out.path(), "Rtmp")) &&
           std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(qova, &status, WNOHANG) == qova)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(drawing) << "R made no temporary folder:\n" << read_file(out / "log.txt");
    kill(qova, SIGTERM);
    const auto ended = wait_for_end(qova, std::chrono::seconds(60));
    ASSERT_TRUE(ended);
    EXPECT_TRUE(WIFSIGNALED(*ended) && WTERMSIG(*ended) == SIGTERM) << read_file(out / "log.txt");
    EXPECT_TRUE(fs::is_empty(temporary.path())) << "R's temporary folder is left in TMPDIR";
    EXPECT_FALSE(holds_entry_named(out.path(), "Rtmp")) << "R's temporary folder is left in the output folder";
    EXPECT_FALSE(holds_entry_named(out.path(), "", "_MASS.R_tmp")) << "the folder R kept it in is left";
    for (const auto& [path, content] : files_under(out.path()))
        EXPECT_FALSE(is_scratch_file(path)) << path << " is left behind";
}
