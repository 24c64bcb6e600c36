/*
 * Sets up the surroundings of the pipeline tests: scratch folders, file helpers, an installation
 * folder made mostly of links into the build, and ways to run qova. A QovaRun lays out its program
 * folder once, runs qova to its end with the log in the output folder, then reads that log back
 * for the test to check. start_qova instead returns at once, leaving the caller to signal and wait
 * for the process. Problems in the set-up are reported as failures of the running test. Paths to
 * the program and test data come from macros set by the build.
 */
#include "QovaTestSupport.h"

#include "OutsidePrograms.h"
#include "Tables.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>

namespace qova_test {

namespace fs = std::filesystem;

ScratchDir::ScratchDir()
{
    std::string pattern = (fs::temp_directory_path() / "qova_test_XXXXXX").string();
    // mkdtemp writes the unique name over the six X in place, so it needs the string's own
    // writable buffer.
    if (!mkdtemp(pattern.data()))
        ADD_FAILURE() << "cannot create a scratch folder";
    // The final "/" lets operator/ join a file name by plain concatenation.
    path_ = pattern + "/";
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    // A destructor must not throw, hence the error_code form. Links are removed without being
    // followed, so the tools linked into a program folder survive.
    fs::remove_all(path_, ignored);
}

void write_file(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// A file that cannot be opened reads as an empty string, so a caller that must tell the two apart
// has to ask exists() first.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Links are followed, so a dangling link counts as not there.
bool exists(const std::string& path)
{
    return fs::exists(path);
}

std::vector<std::string> lines_of(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::map<std::string, std::string> files_under(const std::string& folder)
{
    std::map<std::string, std::string> files;
    // Folders get no entry of their own, so an empty one goes unnoticed when two listings are
    // compared.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        // The link test has to come first: is_regular_file() follows links and would list a linked
        // file by its content.
        if (entry.is_symlink())
            files[path] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            files[path] = read_file(path);
    }
    return files;
}

std::string fixture_input_dir()
{
    return std::string(TUPEX_TEST_DATA_DIR) + "/cytochrome_c/input/";
}

std::string fixture_native()
{
    return std::string(TUPEX_TEST_DATA_DIR) + "/cytochrome_c/reference/native.pdb";
}

std::string shared_case_input_dir(const std::string& name)
{
    return std::string(TUPEX_SHARED_DIR) + "/data/modelling/" + name + "/input/";
}

std::vector<std::array<float, 3>> dev_alpha_carbons(const std::string& code, char chain)
{
    std::vector<std::array<float, 3>> atoms;
    // The fields are read by PDB column, and the length check keeps every substr and stof within
    // the line. The blank before "CA" matters: calcium is written "CA  ".
    for (const auto& line : lines_of(std::string(TUPEX_SHARED_DIR) + "/data/bench/dev/" + code + ".pdb"))
        if (line.rfind("ATOM", 0) == 0 && line.size() >= 54 && line.substr(12, 4) == " CA " && line[21] == chain &&
            (line[16] == ' ' || line[16] == 'A'))
            atoms.push_back({std::stof(line.substr(30, 8)), std::stof(line.substr(38, 8)), std::stof(line.substr(46, 8))});
    return atoms;
}

// An ASSERT that fails here leaves only this function; the calling test goes on unless it checks
// for the failure.
void lay_out_app_dir(const std::string& app_dir, Tupex tupex)
{
    const std::string tmscore = "/usr/bin/TMscore";
    ASSERT_TRUE(fs::exists(tmscore)) << "TMscore is missing: install the Debian package tm-align (./test.sh does)";
    const std::string build_tools = std::string(QOVA_APP_DIR) + "tools/";
    for (const char* program : {"calRW/calRW", "pulchra_306/pulchra"})
        ASSERT_TRUE(fs::exists(build_tools + program)) << build_tools + program << " is missing: build qova_app_dir";
    fs::create_directories(app_dir + "tools");
    // Errors from linking are dropped, so laying out a folder again keeps the links already in it.
    std::error_code ignored;
    fs::create_symlink(tmscore, app_dir + "tools/TMscore", ignored);
    fs::create_directory_symlink(build_tools + "calRW", app_dir + "tools/calRW", ignored);
    fs::create_directory_symlink(build_tools + "pulchra_306", app_dir + "tools/pulchra_306", ignored);
    // Tupex::missing matches none of the three branches, so tools/tupex is then not created.
    if (tupex == Tupex::from_build && fs::exists(build_tools + "tupex"))
        fs::create_directory_symlink(build_tools + "tupex", app_dir + "tools/tupex", ignored);
    // Real files instead of a link: a test can change them or watch for writes without touching
    // the build's folder.
    if (tupex == Tupex::copied) {
        ASSERT_TRUE(fs::exists(build_tools + "tupex/Tupex4")) << "this build has no Tupex4 program";
        fs::copy(build_tools + "tupex", app_dir + "tools/tupex", fs::copy_options::recursive);
    }
    if (tupex == Tupex::failing) {
        fs::create_directories(app_dir + "tools/tupex");
        write_file(app_dir + "tools/tupex/Tupex4", "#!/bin/sh\necho 'cannot read the input' >&2\nexit 3\n");
        // write_file makes a plain file, which could not be executed without this.
        fs::permissions(app_dir + "tools/tupex/Tupex4", fs::perms::owner_all);
    }
}

std::string fake_r_dir()
{
    return FAKE_R_DIR;
}

std::string real_r_dir()
{
    return "/usr/bin/";
}

int run_qova(const std::vector<std::string>& args, const std::string& log, const std::string& working_dir)
{
    std::vector<std::string> argv{QOVA_EXECUTABLE};
    argv.insert(argv.end(), args.begin(), args.end());
    return qova::run_program(argv, {"", log, false}, working_dir);
}

pid_t start_qova(const std::vector<std::string>& args, const std::string& log)
{
    std::vector<std::string> all{QOVA_EXECUTABLE};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers lead into the strings of `all`, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (const auto& arg : all)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only descriptor 1 is redirected; error output still goes where the test's own does.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so the set names those to put back, and it
    // takes effect only with the POSIX_SPAWN_SETSIGDEF flag below.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // posix_spawn returns an error number and may leave pid unspecified on failure, so it is set
    // back to 0 for the caller.
    if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0)
        pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

void QovaRun::lay_out()
{
    lay_out_app_dir(app.path(), tupex);
    laid_out = true;
}

void QovaRun::qova(const std::string& input_dir, const std::string& aln, const std::string& target,
                   const std::string& iterations, const std::string& variance)
{
    // A test may have laid out and altered the folder already; later runs of the same object also
    // reuse it.
    if (!laid_out)
        lay_out();
    // The log lies in the output folder and is written anew by each run, so `printed` holds the
    // latest run only.
    status = run_qova({input_dir, aln, target, out.path(), app.path(), R_dir, iterations, variance}, out / "log.txt");
    printed = read_file(out / "log.txt");
}

void reset_tables()
{
    qova::tables() = {};
}

std::string pir_record(const std::string& id, const std::string& structure_line, const std::string& sequence,
                       const std::string& comment)
{
    // The empty line at the end is the fifth line and keeps records apart when they are joined.
    return comment + "\n>P1;" + id + "\n" + structure_line + "\n" + sequence + "\n\n";
}

std::string atom_line(int serial, const std::string& name, const std::string& residue, int number, float x,
                      float y, float z)
{
    // Names shorter than four characters start one column in, so "CA" fills its field as " CA ",
    // the form dev_alpha_carbons looks for.
    const std::string column_name = name.size() < 4 ? " " + name : name;
    char line[100];
    // Coordinates are rounded to three decimals here: 0.123456 is written as "   0.123".
    std::snprintf(line, sizeof line, "ATOM  %5d %-4s %3s  %4d    %8.3f%8.3f%8.3f  1.00  0.00", serial,
                  column_name.c_str(), residue.c_str(), number, static_cast<double>(x), static_cast<double>(y),
                  static_cast<double>(z));
    return line;
}

}  // namespace qova_test
