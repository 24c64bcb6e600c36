// Shared pieces of the qova tests: a scratch folder per test, small file
// helpers, the installation folder the pipeline expects (with the Debian
// TMscore linked in) and a run of the qova program itself.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qova_test {

// A fresh folder, removed with everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // The folder's absolute path with a trailing "/", as qova takes folders.
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

void write_file(const std::string& path, const std::string& content);
std::string read_file(const std::string& path);
bool exists(const std::string& path);
std::vector<std::string> lines_of(const std::string& path);

// Every file under the folder (links not followed) by its path, with its content;
// a link is listed with its target instead.
std::map<std::string, std::string> files_under(const std::string& folder);

// The cytochrome c fixture and the shared modelling cases.
std::string fixture_input_dir();   // ends with "/"
std::string fixture_native();
std::string shared_case_input_dir(const std::string& name);  // ends with "/"

// The C-alpha positions of one chain of a development structure (../shared/data/bench/dev),
// first alternate location only, in file order.
std::vector<std::array<float, 3>> dev_alpha_carbons(const std::string& code, char chain);

// How the laid-out installation folder provides Tupex4: as the build's app folder
// has it (nothing when this build has no Tupex4), as a copy of the build's folder,
// not at all, or as a program that fails.
enum class Tupex { from_build, copied, missing, failing };

// Lays out an installation folder: tools/TMscore is the Debian program, the energy
// and backbone programs are those of the build's app folder.
// Fails the test with a clear message when TMscore is not installed.
void lay_out_app_dir(const std::string& app_dir, Tupex tupex = Tupex::from_build);

// The folder of the repeatable stand-in for R, and of the real R (both end with "/").
std::string fake_r_dir();
std::string real_r_dir();

// Runs the qova program with the arguments, from `working_dir` when it is given;
// its standard output goes to `log`.
int run_qova(const std::vector<std::string>& args, const std::string& log, const std::string& working_dir = {});

// Starts the qova program with the arguments without waiting for it; its standard
// output goes to `log`. SIGTERM, SIGINT and SIGHUP start at their default action
// whatever this test inherited, so a test can end the run with them. 0 when it can't
// start.
pid_t start_qova(const std::vector<std::string>& args, const std::string& log);

// A whole run of qova into a fresh output folder with a freshly laid-out program
// folder, its status and what it printed. R is the repeatable stand-in unless a test
// names another R folder.
struct QovaRun {
    ScratchDir out, app;
    int status = -1;
    std::string printed;
    std::string R_dir = fake_r_dir();
    Tupex tupex = Tupex::from_build;
    bool laid_out = false;

    // Lays out the installation folder; a test may change it before the run.
    void lay_out();
    void qova(const std::string& input_dir, const std::string& aln, const std::string& target,
              const std::string& iterations = "0", const std::string& variance = "d");
    bool said(const std::string& line) const { return printed.find(line + "\n") != std::string::npos; }
};

// Empties the process-wide tables between tests.
void reset_tables();

// One PIR record of five lines.
std::string pir_record(const std::string& id, const std::string& structure_line, const std::string& sequence,
                       const std::string& comment = "C;query_length:0");

// An ATOM line in PDB column layout with a blank chain column.
std::string atom_line(int serial, const std::string& name, const std::string& residue, int number, float x,
                      float y, float z);

}  // namespace qova_test
