// The files of a run, seen from outside: every file the run reads (the inputs, the
// parameter file, the rotamer library it names, the program itself) is checked before
// anything is loaded and is never written; every file it writes (-o, -g with its ".rd"
// companion, -w) is written whole at the end, the way the checks predicted, or not at
// all. Each row lays out files in a folder of its own, runs the program and then checks
// that every file that was there before is byte for byte as it was, with its mode and
// owner, unless the row names it as one the run was meant to change; no file appears
// that the row does not name.
#include "ModelText.h"
#include "ProgramRun.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace {

using namespace driver_test;
namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// The first twelve residues of crambin: a run on them is short.
std::string const& Fragment() {
    static std::string const text = [] {
        std::istringstream in(ReadText(DevStructure("1CRN.pdb")));
        std::string out;
        for (std::string line; std::getline(in, line);)
            if (line.starts_with("ATOM  ") && std::stoi(line.substr(22, 4)) <= 12) out += line + "\n";
        return out;
    }();
    return text;
}

// The fragment moved along x to the edge of the coordinate columns: a side chain of the
// model lies beyond them, which stops the run when the model is written (status 2).
std::string FragmentBeyondTheColumns() { return AtomsMovedAlongX(Fragment(), -999.5); }

constexpr char kFragmentSequence[] = "TTCCPSIVARSN\n";
constexpr char kFirstAtom[] = "ATOM      1  N   THR A   1";

// What one entry of the folder was: its kind, bytes (or link text), mode, owner, inode.
struct Entry {
    char kind = '?';
    std::string content;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    ino_t inode = 0;
    bool operator==(Entry const& other) const {
        return kind == other.kind && content == other.content && mode == other.mode && owner == other.owner &&
               group == other.group;
    }
};

using Snapshot = std::map<std::string, Entry>;

Snapshot Take(std::string const& root) {
    Snapshot snapshot;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string const path = it->path().string();
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) continue;
        Entry entry;
        entry.mode = info.st_mode & 07777;
        entry.owner = info.st_uid;
        entry.group = info.st_gid;
        entry.inode = info.st_ino;
        if (S_ISLNK(info.st_mode)) {
            entry.kind = 'l';
            entry.content = fs::read_symlink(path).string();
        } else if (S_ISREG(info.st_mode)) {
            entry.kind = 'f';
            entry.content = ReadText(path);
        } else if (S_ISDIR(info.st_mode)) {
            entry.kind = 'd';
        } else if (S_ISFIFO(info.st_mode)) {
            entry.kind = 'p';
        }
        snapshot[path.substr(root.size() + 1)] = entry;
    }
    return snapshot;
}

// The folder of one row, with what the row lays out in it and how the program runs.
struct Scene {
    ScratchFolder folder;
    std::string program = Tupex4Path();
    std::string log;           // when set, standard output and error append to this file
    std::string output;        // when set, standard output alone appends to this file
    std::string errors;        // when set, standard error alone appends to this file
    bool as_nobody = false;    // run as the unprivileged user `nobody`
    bool closed_output = false;  // standard output and error closed (`>&- 2>&-`)
    bool terminal = false;     // standard input, output and error one terminal, which the test reads
    std::string typed;         // what is typed on that terminal before the end of input (Ctrl-D)
    bool log_reader_gone = false;  // standard output and error a pipe nobody reads any more
    bool output_reader_gone = false;  // standard output alone a pipe nobody reads any more
    rlim_t file_size_limit = RLIM_INFINITY;  // the largest file the run may write (`ulimit -f`)
    rlim_t open_files_limit = RLIM_INFINITY;  // the descriptors the run may have (`ulimit -n`)
    std::map<std::string, std::string> environment;  // variables set in the run's environment
    std::string skip;          // why the row cannot run here
    std::vector<std::function<void()>> undo;  // what the row set up that must be taken down

    Scene() = default;
    Scene(Scene const&) = delete;
    Scene& operator=(Scene const&) = delete;
    // Mounts and flags are taken down before the folder is removed.
    ~Scene() {
        for (auto const& step : undo) step();
    }

    std::string operator/(std::string const& name) const { return folder / name; }
    std::string Write(std::string const& name, std::string const& text, mode_t mode = 0644) const {
        std::string const path = folder.Write(name, text);
        chmod(path.c_str(), mode);
        return path;
    }
    void Link(std::string const& target, std::string const& name) const { fs::create_symlink(target, folder / name); }
    void Own(std::string const& name, uid_t user) const {
        if (lchown((folder / name).c_str(), user, user) != 0) ADD_FAILURE() << "chown " << name;
    }
};

bool Root() { return geteuid() == 0; }

// The program with its parameter file and rotamer library, copied into a folder of their
// own that any user can reach: the build tree may lie where only its owner may enter.
std::string const& ProgramAnyoneReaches() {
    static ScratchFolder const folder;
    static std::string const program = [] {
        chmod((folder / "").c_str(), 0755);
        fs::copy_file(Tupex4Path(), folder / "Tupex4");
        fs::copy_file(TUPEX_BINARY_DIR "/bbDepRotLib.bin", folder / "bbDepRotLib.bin");
        std::istringstream in(ReadText(TUPEX_BINARY_DIR "/Tupex4.ini"));
        std::string parameters;
        for (std::string line; std::getline(in, line);)
            parameters += (line.starts_with("FilePath") ? "FilePath = bbDepRotLib.bin" : line) + "\n";
        folder.Write("Tupex4.ini", parameters);
        for (char const* name : {"bbDepRotLib.bin", "Tupex4.ini"}) chmod((folder / name).c_str(), 0644);
        return folder / "Tupex4";
    }();
    return program;
}

// Runs the program in the scene's folder, its output into the log or a pipe.
ProgramRun RunIn(Scene const& scene, std::vector<std::string> const& arguments) {
    std::vector<std::string> words;
    if (scene.as_nobody && Root())
        words = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                 scene.program == Tupex4Path() ? ProgramAnyoneReaches() : scene.program};
    else
        words = {scene.program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int channel[2];
    if (pipe(channel) != 0) ADD_FAILURE() << "pipe failed";
    int terminal = -1;
    int terminal_side = -1;
    if (scene.terminal) {
        terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) ADD_FAILURE() << "no terminal";
        terminal_side = open(ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
        // Lines typed are not echoed, and what the run writes arrives as written.
        termios settings {};
        tcgetattr(terminal_side, &settings);
        settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        tcsetattr(terminal_side, TCSANOW, &settings);
    }
    pid_t const child = fork();
    if (child == 0) {
        close(channel[0]);
        int output = channel[1];
        if (!scene.log.empty()) output = open((scene / scene.log).c_str(), O_WRONLY | O_APPEND);
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        if (output != channel[1]) close(output);
        for (auto const& [name, number] : {std::pair{scene.output, STDOUT_FILENO}, std::pair{scene.errors, STDERR_FILENO}}) {
            if (name.empty()) continue;
            int const alone = open((scene / name).c_str(), O_WRONLY | O_APPEND);
            dup2(alone, number);
            close(alone);
        }
        close(channel[1]);
        if (scene.terminal)
            for (int number : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(terminal_side, number);
        if (scene.closed_output) {
            close(STDOUT_FILENO);
            close(STDERR_FILENO);
        }
        int gone[2];
        if ((scene.log_reader_gone || scene.output_reader_gone) && pipe(gone) == 0) {
            close(gone[0]);
            dup2(gone[1], STDOUT_FILENO);
            if (scene.log_reader_gone) dup2(gone[1], STDERR_FILENO);
            close(gone[1]);
        }
        rlimit const size_limit{scene.file_size_limit, scene.file_size_limit};
        setrlimit(RLIMIT_FSIZE, &size_limit);
        if (scene.open_files_limit != RLIM_INFINITY) {
            // Only the standard descriptors are handed on, as a shell hands them.
            close_range(3, ~0U, 0);
            rlimit const files_limit{scene.open_files_limit, scene.open_files_limit};
            setrlimit(RLIMIT_NOFILE, &files_limit);
        }
        for (auto const& [name, value] : scene.environment) setenv(name.c_str(), value.c_str(), 1);
        if (chdir((scene / "").c_str()) != 0) _exit(125);
        // The largest row takes minutes under the sanitizers on a busy machine.
        alarm(540);
        execv(argv[0], argv.data());
        _exit(126);
    }
    close(channel[1]);
    if (scene.terminal) {
        // The terminal's output is read until the run, its last user, closes it.
        close(terminal_side);
        close(channel[0]);
        std::string const typed = scene.typed + "\x04";
        if (write(terminal, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size()))
            ADD_FAILURE() << "the terminal took no typing";
        return CollectRun(terminal, child);
    }
    ProgramRun run = CollectRun(channel[0], child);
    if (!scene.log.empty()) run.output = ReadText(scene / scene.log);
    return run;
}

// How one row needs to run.
enum class Needs {
    Anyone,
    Root,    // lays out files or mounts that only root can
    Nobody,  // the run is an unprivileged user's: as root through setpriv, else as oneself
};

struct Row {
    char const* name;
    Needs needs;
    // Lays out the folder; returns the program's arguments.
    std::function<std::vector<std::string>(Scene&)> setup;
    int status;
    char const* message;              // a piece of what the run prints
    std::set<std::string> changed;    // the files the run is meant to create, change or remove
    std::function<void(Scene const&, Snapshot const& before, Snapshot const& after)> check = nullptr;
};

void PrintTo(Row const& row, std::ostream* os) { *os << row.name; }

void ExpectNoInternalCheck(std::string const& printed) {
    for (char const* internal : {"Assertion of", "nternal inconsistency"})
        EXPECT_EQ(printed.find(internal), std::string::npos) << printed;
}

// A parameter file naming `library` as the rotamer library.
void ParametersNaming(Scene const& scene, std::string const& library) {
    scene.Write("my.ini", "[RotLib]\nInterpolation = NO\nFilePath = " + library + "\n");
}

std::vector<std::string> Plain(Scene& scene, std::vector<std::string> more) {
    scene.Write("in.pdb", Fragment());
    std::vector<std::string> arguments = {"-i", "in.pdb"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// Lays out the earlier model and returns the arguments of a run on the fragment.
std::vector<std::string> WithEarlierModel(Scene& scene, std::vector<std::string> more) {
    scene.Write("model.pdb", "an earlier model\n");
    return Plain(scene, std::move(more));
}

void HasModel(std::string const& text) { EXPECT_NE(text.find(kFirstAtom), std::string::npos) << text; }

void ExpectModelAt(Scene const& scene, std::string const& name) { HasModel(ReadText(scene / name)); }

// The file holds the model alone, no line of the log among its records, and gemmi and
// Biopython read every atom of it.
void ExpectModelAloneIn(Scene const& scene, std::string const& name) {
    ExpectModelAt(scene, name);
    std::istringstream model(ReadText(scene / name));
    std::size_t atoms = 0;
    for (std::string line; std::getline(model, line);) {
        bool const record = line.starts_with("ATOM  ") || line.starts_with("TER   ") || line.starts_with("END   ") ||
                            line.starts_with("SSBOND") || line.starts_with("CRYST1") || line.starts_with("SCALE");
        EXPECT_TRUE(record) << name << " holds \"" << line << "\"";
        atoms += line.starts_with("ATOM  ") ? 1 : 0;
    }
    std::string const command =
        std::string(SYSTEM_PYTHON " " READ_ATOMS_SCRIPT " '") + (scene / name) + "' > '" + (scene / "read") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string const count = std::to_string(atoms);
    EXPECT_EQ(ReadText(scene / "read"), "gemmi " + count + "\nbiopython " + count + "\n");
}

// A character device named `name` in the scene's folder that keeps nothing written onto
// it, as /dev/null: one of the row's own, made with mknod, when run as root; otherwise a
// link to /dev/null, which a run without root's rights can neither replace nor remove.
void NullDevice(Scene& scene, std::string const& name) {
    if (!Root())
        scene.Link("/dev/null", name);
    else if (mknod((scene / name).c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        scene.skip = "no device can be made here";
}

// Lays out the two files that standard output (m.pdb) and standard error (w.ws) append to.
std::vector<std::string> OnTheTwoStandardStreams(Scene& scene, std::vector<std::string> more) {
    scene.Write("m.pdb", "");
    scene.Write("w.ws", "");
    scene.output = "m.pdb";
    scene.errors = "w.ws";
    return Plain(scene, std::move(more));
}

// The run wrote nothing onto standard output and only its refusal, naming both files,
// onto standard error.
void ExpectOnlyTheRefusal(Scene const& scene, char const* output, char const* errors, char const* files) {
    EXPECT_EQ(ReadText(scene / output), "");
    EXPECT_EQ(ReadText(scene / errors), std::string("\nError: The files ") + files +
                                            " take standard output and standard error, which leaves the run's "
                                            "messages nowhere to go; write one of them into a file of its own\n");
}

// A path of nested folders, each name 200 characters long, about `length` long in all.
std::string DeepName(std::size_t length) {
    std::string relative;
    while (relative.size() + 201 < length) relative += (relative.empty() ? "" : "/") + std::string(200, 'd');
    return relative;
}

// The nested folders of DeepName made in the scene's folder.
std::string DeepFolder(Scene const& scene, std::size_t length) {
    std::string const relative = DeepName(length);
    fs::create_directories(scene / relative);
    return relative;
}

// Nested folders and a file name in them, 4090 characters in all: a path just within
// the system's limit of 4095.
std::string const& NearLimitModel() {
    static std::string const path = [] {
        std::string relative;
        while (4090 - relative.size() > 250) relative += std::string(200, 'd') + "/";
        return relative + std::string(4090 - relative.size(), 'm');
    }();
    return path;
}

// Mounts a small file system at `name`, filled up; empty when it cannot.
std::string FullDisk(Scene& scene, std::string const& name) {
    fs::create_directory(scene / name);
    if (mount("tmpfs", (scene / name).c_str(), "tmpfs", 0, "size=64k") != 0) return "tmpfs cannot be mounted here";
    std::string const path = scene / name;
    scene.undo.push_back([path] { umount2(path.c_str(), MNT_DETACH); });
    int const filler = open((scene / (name + "/filler")).c_str(), O_WRONLY | O_CREAT, 0644);
    std::string const block(4096, 'f');
    while (write(filler, block.data(), block.size()) > 0) {}
    while (write(filler, block.data(), 1) > 0) {}
    close(filler);
    return {};
}

// 370 copies of crambin's backbone as alanines, far apart: a model of more than 100,000
// atoms that is quick to predict.
std::string LargeBackbone() {
    std::vector<std::string> backbone;
    std::istringstream in(ReadText(DevStructure("1CRN.pdb")));
    for (std::string line; std::getline(in, line);) {
        std::string const name = line.size() > 16 ? line.substr(12, 4) : "";
        if (line.starts_with("ATOM  ") && (name == " N  " || name == " CA " || name == " C  " || name == " O  "))
            backbone.push_back(line);
    }
    std::string text;
    char record[96];
    for (int copy = 0; copy < 370; ++copy)
        for (std::string const& line : backbone) {
            char const chain = static_cast<char>('A' + copy / 190);
            int const number = std::stoi(line.substr(22, 4)) + copy % 190 * 50;
            double const x = std::stod(line.substr(30, 8)) + copy % 8 * 60.0;
            double const y = std::stod(line.substr(38, 8)) + copy / 8 % 8 * 60.0;
            double const z = std::stod(line.substr(46, 8)) + copy / 64 * 60.0;
            std::snprintf(record, sizeof record, "ATOM      1 %4s ALA %c%4d    %8.3f%8.3f%8.3f  1.00  0.00\n",
                          line.substr(12, 4).c_str(), chain, number, x, y, z);
            text += record;
        }
    return text;
}

// The serial numbers of atom and TER lines run 1 to 99999 and then from 1 again; gemmi
// and Biopython both read every atom.
void ExpectReadableSerials(Scene const& scene, Snapshot const&, Snapshot const&) {
    std::istringstream model(ReadText(scene / "model.pdb"));
    std::size_t atoms = 0;
    std::size_t serials = 0;
    for (std::string line; std::getline(model, line);)
        if (line.starts_with("ATOM  ") || line.starts_with("TER   ")) {
            EXPECT_EQ(std::stoul(line.substr(6, 5)), serials++ % 99999 + 1) << line;
            atoms += line.starts_with("ATOM  ") ? 1 : 0;
        }
    EXPECT_GT(atoms, 100000u);
    std::string const command =
        std::string(SYSTEM_PYTHON " " READ_ATOMS_SCRIPT " '") + (scene / "model.pdb") + "' > '" + (scene / "read") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string const count = std::to_string(atoms);
    EXPECT_EQ(ReadText(scene / "read"), "gemmi " + count + "\nbiopython " + count + "\n");
}

// Makes the row's run read its input from a FIFO and, once the run opens it (its checks
// are done and it loads), lets another run write every file of `written` (options and
// paths) in the folder, then ends the input empty so that the row's run fails. The other
// run's output goes to other.log.
std::vector<std::string> FailingWhileAnotherRunWrites(Scene& s, std::vector<std::string> written) {
    s.Write("model.pdb", "an earlier model\n");
    s.Write("graph", "an earlier graph\n");
    s.Write("graph.rd", "an earlier graph's classes\n");
    s.Write("ws", "an earlier workspace\n");
    s.Write("frag.pdb", Fragment());
    mkfifo((s / "in.pdb").c_str(), 0644);
    std::vector<std::string> words = {Tupex4Path(), "-i", "frag.pdb"};
    words.insert(words.end(), written.begin(), written.end());
    std::string const folder = s / "";
    pid_t const other = fork();
    if (other == 0) {
        int const input = open((folder + "in.pdb").c_str(), O_WRONLY);
        int const log = open((folder + "other.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        if (chdir(folder.c_str()) != 0) _exit(125);
        alarm(300);
        pid_t const run = fork();
        if (run == 0) {
            close(input);
            std::vector<char*> argv;
            for (std::string& word : words) argv.push_back(word.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(126);
        }
        int status = 0;
        waitpid(run, &status, 0);
        std::string const failing = FragmentBeyondTheColumns();
        if (write(input, failing.data(), failing.size()) != static_cast<ssize_t>(failing.size())) _exit(124);
        close(input);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
    }
    s.undo.push_back([other] {
        int status = 0;
        waitpid(other, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other run ended with " << status;
    });
    std::vector<std::string> arguments = {"-i", "in.pdb"};
    arguments.insert(arguments.end(), written.begin(), written.end());
    return arguments;
}

// Makes the row's run read its input from a FIFO and, once the run opens it (its checks
// are done and it loads), removes the folder `removed` (empty by then), then gives the
// run the fragment.
std::vector<std::string> RemovingAFolderDuringTheRun(Scene& s, std::string const& removed,
                                                     std::vector<std::string> more) {
    fs::create_directory(s / removed);
    mkfifo((s / "in.pdb").c_str(), 0644);
    std::string const input = s / "in.pdb";
    std::string const folder = s / removed;
    pid_t const writer = fork();
    if (writer == 0) {
        alarm(300);
        int const fifo = open(input.c_str(), O_WRONLY);
        bool const removed_folder = rmdir(folder.c_str()) == 0;
        bool const written = write(fifo, Fragment().data(), Fragment().size()) == static_cast<ssize_t>(Fragment().size());
        close(fifo);
        _exit(removed_folder && written ? 0 : 1);
    }
    s.undo.push_back([writer] {
        int status = 0;
        waitpid(writer, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the folder was not removed during the run";
    });
    std::vector<std::string> arguments = {"-i", "in.pdb"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

std::vector<Row> const& Rows() {
    static std::vector<Row> const rows = {
        // Files the run reads, named as files it writes.
        {"ModelIsTheRotamerLibrary", Needs::Anyone,
         [](Scene& s) {
             ParametersNaming(s, "lib.bin");
             s.Write("lib.bin", "the rotamer library\n");
             return Plain(s, {"-p", "my.ini", "-o", "lib.bin"});
         },
         1, "The output file \"lib.bin\" is the same file as \"lib.bin\", the rotamer library named in \"my.ini\"", {}},
        {"GraphIsTheRotamerLibrary", Needs::Anyone,
         [](Scene& s) {
             ParametersNaming(s, "lib.bin");
             s.Write("lib.bin", "the rotamer library\n");
             return Plain(s, {"-p", "my.ini", "-o", "model.pdb", "-g", "./lib.bin"});
         },
         1, "The file \"./lib.bin\" written for -g is the same file as \"lib.bin\", the rotamer library", {}},
        {"GraphCompanionIsTheRotamerLibrary", Needs::Anyone,
         [](Scene& s) {
             ParametersNaming(s, "graph.rd");
             s.Write("graph.rd", "the rotamer library\n");
             return Plain(s, {"-p", "my.ini", "-g", "graph"});
         },
         1, "The file \"graph.rd\" written for -g is the same file as \"graph.rd\"", {}},
        {"WorkspaceLinksToTheRotamerLibrary", Needs::Anyone,
         [](Scene& s) {
             ParametersNaming(s, s / "lib.bin");
             s.Write("lib.bin", "the rotamer library\n");
             s.Link("lib.bin", "ws");
             return Plain(s, {"-p", "my.ini", "-w", "ws"});
         },
         1, "written for -w is the same file as", {}},
        {"ModelIsTheProgram", Needs::Anyone,
         [](Scene& s) {
             fs::copy_file(Tupex4Path(), s / "Tupex4");
             s.program = s / "Tupex4";
             return Plain(s, {"-p", TUPEX_BINARY_DIR "/Tupex4.ini", "-o", "Tupex4"});
         },
         1, "the program itself; writing the model would destroy it", {}},
        {"WorkspaceIsTheProgram", Needs::Anyone,
         [](Scene& s) {
             fs::copy_file(Tupex4Path(), s / "Tupex4");
             s.program = s / "Tupex4";
             return Plain(s, {"-p", TUPEX_BINARY_DIR "/Tupex4.ini", "-w", s / "Tupex4"});
         },
         1, "the program itself; writing it would destroy it", {}},

        // Files the run reads, missing or unreadable: refused before the earlier model is touched.
        {"InputMissing", Needs::Anyone,
         [](Scene& s) {
             s.Write("model.pdb", "an earlier model\n");
             return std::vector<std::string>{"-i", "typo.pdb", "-o", "model.pdb"};
         },
         1, "\nError: Can't read \"typo.pdb\", the input structure given with -i (No such file or directory)\n", {}},
        {"SequenceMissing", Needs::Anyone,
         [](Scene& s) { return WithEarlierModel(s, {"-s", "typo.seq", "-o", "model.pdb"}); }, 1,
         "\nError: Can't read \"typo.seq\", the sequence file given with -s (No such file or directory)\n", {}},
        {"FrameMissing", Needs::Anyone, [](Scene& s) { return WithEarlierModel(s, {"-f", "typo.pdb", "-o", "model.pdb"}); },
         1, "\nError: Can't read \"typo.pdb\", the static frame given with -f (No such file or directory)\n", {}},
        {"SymmetryOperatorsMissing", Needs::Anyone,
         [](Scene& s) { return WithEarlierModel(s, {"-%", "typo.txt", "-o", "model.pdb"}); }, 1,
         "\nError: Can't read \"typo.txt\", the symmetry operators given with -% (No such file or directory)\n", {}},
        {"RotamerLibraryMissing", Needs::Anyone,
         [](Scene& s) {
             ParametersNaming(s, "typo.bin");
             return WithEarlierModel(s, {"-p", "my.ini", "-o", "model.pdb"});
         },
         1,
         "\nError: Can't read \"typo.bin\", the rotamer library named in \"my.ini\" (No such file or directory): "
         "\"FilePath = typo.bin\" of [RotLib] in \"my.ini\" was looked for in the working folder \"",
         {}},
        // An empty library path shows as an empty name in quotes.
        {"RotamerLibraryPathEmpty", Needs::Anyone,
         [](Scene& s) {
             ParametersNaming(s, "");
             return WithEarlierModel(s, {"-p", "my.ini", "-o", "model.pdb"});
         },
         1,
         "\nError: Can't read \"\", the rotamer library named in \"my.ini\" (No such file or directory): \"FilePath = \" "
         "of [RotLib] in \"my.ini\" names no file; set FilePath to the library's path\n",
         {}},
        {"InputUnreadable", Needs::Nobody,
         [](Scene& s) {
             auto arguments = WithEarlierModel(s, {"-o", "model.pdb"});
             chmod((s / "in.pdb").c_str(), 0);
             return arguments;
         },
         1, "\nError: Can't read \"in.pdb\", the input structure given with -i (Permission denied)\n", {}},
        {"ParametersAreAFifo", Needs::Anyone,
         [](Scene& s) {
             mkfifo((s / "my.ini").c_str(), 0644);
             return WithEarlierModel(s, {"-p", "my.ini", "-o", "model.pdb"});
         },
         1, "\nError: Can't locate configuration file \"my.ini\" (not a regular file", {}},

        // Files the run writes: all checked first, all written whole at the end.
        {"GraphFolderMissing", Needs::Anyone,
         [](Scene& s) { return WithEarlierModel(s, {"-g", "nodir/graph", "-o", "model.pdb"}); }, 1,
         "\nError: Can't open output file for writing \"nodir/graph\" (No such file or directory)\n", {}},
        {"WorkspaceFolderMissing", Needs::Anyone,
         [](Scene& s) { return WithEarlierModel(s, {"-w", "nodir/ws", "-o", "model.pdb"}); }, 1,
         "\nError: Can't open output file for writing \"nodir/ws\" (No such file or directory)\n", {}},
        {"EveryFileWritten", Needs::Anyone,
         [](Scene& s) { return WithEarlierModel(s, {"-g", "graph", "-w", "ws", "-o", "model.pdb"}); }, 0,
         "Saving_to_PDB_file", {"graph", "graph.rd", "ws", "model.pdb"},
         [](Scene const& s, Snapshot const&, Snapshot const& after) {
             ExpectModelAt(s, "model.pdb");
             EXPECT_EQ(ReadText(s / "graph").rfind("THR.A.1 ", 0), 0u);
             EXPECT_EQ(ReadText(s / "graph.rd").rfind("THR.A.1 ", 0), 0u);
             EXPECT_EQ(ReadText(s / "ws").rfind("in.pdb", 0), 0u);
             EXPECT_EQ(after.at("model.pdb").mode, 0644u);
         }},
        {"WorkspaceWithoutModel", Needs::Anyone, [](Scene& s) { return Plain(s, {"-w", "ws", "-g", "graph"}); }, 0,
         "Deleting workspace.", {"graph", "graph.rd", "ws"}},
        {"GraphOnAFullDisk", Needs::Root,
         [](Scene& s) {
             s.skip = FullDisk(s, "full");
             s.Write("full/graph", "");
             return WithEarlierModel(s, {"-g", "full/graph", "-o", "model.pdb"});
         },
         2, "Can't write the output file full/graph (No space left on device)", {"model.pdb", "full/graph"},
         [](Scene const&, Snapshot const&, Snapshot const& after) {
             EXPECT_EQ(after.count("full/graph"), 0u);
             EXPECT_EQ(after.count("model.pdb"), 0u) << "a failed run leaves no model that could pass for its own";
         }},
        {"WorkspaceIsTheModelThroughADanglingLink", Needs::Anyone,
         [](Scene& s) {
             s.Link("newo.pdb", "dl");
             return Plain(s, {"-o", "newo.pdb", "-w", "dl"});
         },
         1, "are one file; writing it twice would destroy the first", {}},
        {"ModelIsTheGraphThroughADanglingLink", Needs::Anyone,
         [](Scene& s) {
             s.Link("newg", "dlg");
             return Plain(s, {"-o", "dlg", "-g", "newg"});
         },
         1, "are one file; writing it twice would destroy the first", {}},
        {"AnotherUsersFileInAStickyFolder", Needs::Root,
         [](Scene& s) {
             s.as_nobody = true;
             fs::create_directory(s / "sticky");
             chmod((s / "sticky").c_str(), 01777);
             s.Write("sticky/model.pdb", "an earlier model\n", 0666);
             chmod((s / "").c_str(), 0755);
             return Plain(s, {"-o", "sticky/model.pdb"});
         },
         0, "Saving_to_PDB_file", {"sticky/model.pdb"},
         [](Scene const& s, Snapshot const& before, Snapshot const& after) {
             ExpectModelAt(s, "sticky/model.pdb");
             EXPECT_EQ(after.at("sticky/model.pdb").owner, 0u);
             EXPECT_EQ(after.at("sticky/model.pdb").mode, 0666u);
             EXPECT_EQ(after.at("sticky/model.pdb").inode, before.at("sticky/model.pdb").inode);
         }},
        {"BindMountedFile", Needs::Root,
         [](Scene& s) {
             s.Write("model.pdb", "an earlier model\n");
             s.Write("elsewhere.pdb", "the mounted file\n");
             if (mount((s / "elsewhere.pdb").c_str(), (s / "model.pdb").c_str(), nullptr, MS_BIND, nullptr) != 0)
                 s.skip = "a file cannot be bind-mounted here";
             else
                 s.undo.push_back([path = s / "model.pdb"] { umount2(path.c_str(), MNT_DETACH); });
             return Plain(s, {"-o", "model.pdb"});
         },
         0, "Saving_to_PDB_file", {"model.pdb", "elsewhere.pdb"},
         [](Scene const& s, Snapshot const&, Snapshot const&) {
             ExpectModelAt(s, "model.pdb");
             ExpectModelAt(s, "elsewhere.pdb");
         }},
        {"ImmutableFile", Needs::Root,
         [](Scene& s) {
             auto arguments = WithEarlierModel(s, {"-o", "model.pdb"});
             std::string const command = "chattr +i '" + (s / "model.pdb") + "' 2>/dev/null";
             if (std::system(command.c_str()) != 0) {
                 s.skip = "chattr +i does not work on this file system";
             } else {
                 s.undo.push_back([path = s / "model.pdb"] {
                     std::system(("chattr -i '" + path + "'").c_str());
                 });
             }
             return arguments;
         },
         1, "\nError: Can't open output file for writing \"model.pdb\" (Operation not permitted)\n", {}},
        {"PrivateModelStaysPrivate", Needs::Anyone,
         [](Scene& s) {
             auto arguments = WithEarlierModel(s, {"-o", "model.pdb"});
             chmod((s / "model.pdb").c_str(), 0600);
             return arguments;
         },
         0, "Saving_to_PDB_file", {"model.pdb"},
         [](Scene const& s, Snapshot const&, Snapshot const& after) {
             ExpectModelAt(s, "model.pdb");
             EXPECT_EQ(after.at("model.pdb").mode, 0600u);
         }},
        {"ModelKeepsItsExtendedAttributes", Needs::Anyone,
         [](Scene& s) {
             auto arguments = WithEarlierModel(s, {"-o", "model.pdb"});
             if (setxattr((s / "model.pdb").c_str(), "user.note", "kept", 4, 0) != 0)
                 s.skip = "this file system keeps no user attributes";
             return arguments;
         },
         0, "Saving_to_PDB_file", {"model.pdb"},
         [](Scene const& s, Snapshot const&, Snapshot const&) {
             ExpectModelAt(s, "model.pdb");
             char value[8] = {};
             EXPECT_EQ(getxattr((s / "model.pdb").c_str(), "user.note", value, sizeof value), 4);
             EXPECT_STREQ(value, "kept");
         }},
        {"WriteProtectedModel", Needs::Nobody,
         [](Scene& s) {
             auto arguments = WithEarlierModel(s, {"-o", "model.pdb"});
             chmod((s / "model.pdb").c_str(), 0444);
             return arguments;
         },
         1, "\nError: Can't open output file for writing \"model.pdb\" (Permission denied)\n", {}},
        {"RootKeepsTheOwnersModel", Needs::Root,
         [](Scene& s) {
             auto arguments = WithEarlierModel(s, {"-o", "model.pdb"});
             s.Own("model.pdb", kNobody);
             chmod((s / "model.pdb").c_str(), 0640);
             return arguments;
         },
         0, "Saving_to_PDB_file", {"model.pdb"},
         [](Scene const& s, Snapshot const&, Snapshot const& after) {
             ExpectModelAt(s, "model.pdb");
             EXPECT_EQ(after.at("model.pdb").owner, kNobody);
             EXPECT_EQ(after.at("model.pdb").group, kNobody);
             EXPECT_EQ(after.at("model.pdb").mode, 0640u);
         }},

        // Two runs at once, and what the system does to a run.
        {"FailedRunKeepsTheFilesAnotherRunWrote", Needs::Anyone,
         [](Scene& s) {
             return FailingWhileAnotherRunWrites(s, {"-o", "model.pdb", "-g", "graph", "-w", "ws"});
         },
         2, "which the PDB format cannot hold", {"model.pdb", "graph", "graph.rd", "ws", "other.log"},
         [](Scene const& s, Snapshot const&, Snapshot const&) {
             ExpectModelAt(s, "model.pdb");
             EXPECT_EQ(ReadText(s / "graph").rfind("THR.A.1 ", 0), 0u);
             EXPECT_EQ(ReadText(s / "graph.rd").rfind("THR.A.1 ", 0), 0u);
             EXPECT_EQ(ReadText(s / "ws").rfind("frag.pdb", 0), 0u);
         }},
        {"FileSizeLimit", Needs::Anyone,
         [](Scene& s) {
             s.file_size_limit = 4096;
             return WithEarlierModel(s, {"-o", "model.pdb"});
         },
         2, "\nError: Can't write the output file model.pdb (File too large)\n", {"model.pdb"},
         [](Scene const&, Snapshot const&, Snapshot const& after) {
             EXPECT_EQ(after.count("model.pdb"), 0u) << "a failed run leaves no model that could pass for its own";
         }},
        {"LogReaderGone", Needs::Anyone,
         [](Scene& s) {
             s.log_reader_gone = true;
             return WithEarlierModel(s, {"-o", "model.pdb", "-w", "ws"});
         },
         0, "", {"model.pdb", "ws"},
         [](Scene const& s, Snapshot const&, Snapshot const&) {
             ExpectModelAt(s, "model.pdb");
             EXPECT_EQ(ReadText(s / "ws").rfind("in.pdb", 0), 0u);
         }},

        // Paths that reach an open descriptor of the process, however spelt.
        {"LinkToStandardOutputAppendsToItsFile", Needs::Anyone,
         [](Scene& s) {
             s.Write("app.log", "earlier\n");
             s.log = "app.log";
             s.Link("/dev/fd/1", "to_stdout");
             return Plain(s, {"-o", "to_stdout"});
         },
         0, "Saving_to_PDB_file", {"app.log"},
         [](Scene const& s, Snapshot const& before, Snapshot const& after) {
             EXPECT_EQ(ReadText(s / "app.log").rfind("earlier\n", 0), 0u);
             ExpectModelAt(s, "app.log");
             EXPECT_EQ(after.at("app.log").inode, before.at("app.log").inode);
         }},
        {"ThreadDescriptorAppendsToItsFile", Needs::Anyone,
         [](Scene& s) {
             s.Write("app2.log", "earlier\n");
             s.log = "app2.log";
             return Plain(s, {"-o", "/proc/thread-self/fd/1"});
         },
         0, "Saving_to_PDB_file", {"app2.log"},
         [](Scene const& s, Snapshot const& before, Snapshot const& after) {
             EXPECT_EQ(ReadText(s / "app2.log").rfind("earlier\n", 0), 0u);
             ExpectModelAt(s, "app2.log");
             EXPECT_EQ(after.at("app2.log").inode, before.at("app2.log").inode);
         }},
        {"FailedRunKeepsTheFileOfItsDescriptor", Needs::Anyone,
         [](Scene& s) {
             s.Write("app.log", "earlier\n");
             s.log = "app.log";
             s.Link("/dev/fd/1", "to_stdout");
             auto arguments = Plain(s, {"-o", "to_stdout"});
             s.Write("in.pdb", FragmentBeyondTheColumns());
             return arguments;
         },
         2, "which the PDB format cannot hold", {"app.log"},
         [](Scene const& s, Snapshot const&, Snapshot const&) {
             EXPECT_EQ(ReadText(s / "app.log").rfind("earlier\n", 0), 0u);
         }},
        // A model sent to a standard stream is all that stream carries: the log and the
        // warnings go to the other one, however the path reaches the stream.
        {"ModelToStandardOutputIsAloneThere", Needs::Anyone,
         [](Scene& s) {
             s.Write("model.pdb", "");
             s.output = "model.pdb";
             return Plain(s, {"-o", "/dev/fd/1"});
         },
         0, "Saving_to_PDB_file", {"model.pdb", "read"},
         [](Scene const& s, Snapshot const&, Snapshot const&) { ExpectModelAloneIn(s, "model.pdb"); }},
        {"ModelToTheFileOfStandardOutputIsAloneThere", Needs::Anyone,
         [](Scene& s) {
             s.Write("model.pdb", "");
             s.output = "model.pdb";
             return Plain(s, {"-o", "model.pdb"});
         },
         0, "Saving_to_PDB_file", {"model.pdb", "read"},
         [](Scene const& s, Snapshot const&, Snapshot const&) { ExpectModelAloneIn(s, "model.pdb"); }},
        {"ModelToStandardErrorIsAloneThere", Needs::Anyone,
         [](Scene& s) {
             s.Write("model.pdb", "");
             s.errors = "model.pdb";
             // A letter more than the fragment's residues: a warning.
             s.Write("seq", std::string(kFragmentSequence) + "A\n");
             return Plain(s, {"-o", "/proc/self/fd/2", "-s", "seq"});
         },
         0, "\nWarning! The sequence of seq has 13 letters, 1 more than the 12 residues", {"model.pdb", "read"},
         [](Scene const& s, Snapshot const&, Snapshot const&) { ExpectModelAloneIn(s, "model.pdb"); }},
        {"ModelToAClosedStandardOutput", Needs::Anyone,
         [](Scene& s) {
             s.closed_output = true;
             return WithEarlierModel(s, {"-o", "/dev/fd/1", "-w", "ws"});
         },
         1, "", {}},
        {"GraphToStandardOutputHasNoPlaceForItsCompanion", Needs::Anyone,
         [](Scene& s) {
             s.Write("g.log", "earlier\n");
             s.log = "g.log";
             return Plain(s, {"-g", "/dev/fd/1"});
         },
         1,
         "\nError: The interaction graph \"/dev/fd/1\" is written through an open descriptor, and its companion, the "
         "same path with \".rd\" (\"/dev/fd/1.rd\"), cannot be made beside a descriptor; name a file with -g\n",
         {"g.log"},
         [](Scene const& s, Snapshot const&, Snapshot const&) {
             EXPECT_EQ(ReadText(s / "g.log").rfind("earlier\n", 0), 0u);
         }},
        // Files of the run on both standard streams leave its messages nowhere to go, and two
        // files written onto one file, pipe or FIFO, however reached, would run together.
        {"ModelAndWorkspaceOnTheTwoStandardStreams", Needs::Anyone,
         [](Scene& s) { return OnTheTwoStandardStreams(s, {"-o", "/dev/fd/1", "-w", "/dev/fd/2"}); }, 1, "",
         {"w.ws"},
         [](Scene const& s, Snapshot const&, Snapshot const&) {
             ExpectOnlyTheRefusal(s, "m.pdb", "w.ws", "\"/dev/fd/1\" written for -o and \"/dev/fd/2\" written for -w");
         }},
        {"WorkspaceAndModelOnTheTwoStandardStreams", Needs::Anyone,
         [](Scene& s) { return OnTheTwoStandardStreams(s, {"-o", "/dev/fd/2", "-w", "/dev/fd/1"}); }, 1, "",
         {"w.ws"},
         [](Scene const& s, Snapshot const&, Snapshot const&) {
             ExpectOnlyTheRefusal(s, "m.pdb", "w.ws", "\"/dev/fd/1\" written for -w and \"/dev/fd/2\" written for -o");
         }},
        {"ModelAndWorkspaceThroughOneDescriptor", Needs::Anyone,
         [](Scene& s) {
             s.Write("m.pdb", "");
             s.output = "m.pdb";
             return Plain(s, {"-o", "/dev/fd/1", "-w", "/dev/fd/1"});
         },
         1, "are one file; writing it twice would destroy the first", {}},
        {"WorkspaceIntoTheFileOfStandardOutput", Needs::Anyone,
         [](Scene& s) {
             s.Write("x", "earlier\n");
             s.output = "x";
             return Plain(s, {"-o", "/dev/fd/1", "-w", "x"});
         },
         1, "are one file; writing it twice would destroy the first", {}},
        {"ModelAndWorkspaceIntoOneFifoByTwoNames", Needs::Anyone,
         [](Scene& s) {
             if (mkfifo((s / "fifo").c_str(), 0644) != 0) s.skip = "no FIFO can be made here";
             s.Link("fifo", "other");
             return Plain(s, {"-o", "fifo", "-w", "other"});
         },
         1, "are one file; writing it twice would destroy the first", {}},
        // A character device keeps nothing written onto it: files of the run written onto
        // one, a terminal or one that discards them, spoil nothing of each other, and a
        // graph's companion follows the graph there instead of being made beside a device.
        {"GraphAndWorkspaceOntoOneDevice", Needs::Anyone,
         [](Scene& s) {
             NullDevice(s, "null");
             s.Write("null.rd", "the user's own file\n");
             return Plain(s, {"-o", "model.pdb", "-g", "null", "-w", "null"});
         },
         0, "Saving_to_PDB_file", {"model.pdb"},
         [](Scene const& s, Snapshot const&, Snapshot const&) { ExpectModelAt(s, "model.pdb"); }},
        {"ModelAndGraphOntoOneDevice", Needs::Anyone,
         [](Scene& s) {
             NullDevice(s, "null");
             return Plain(s, {"-o", "null", "-g", "null"});
         },
         0, "Saving_to_PDB_file", {}},
        {"EveryFileOntoOneTerminal", Needs::Anyone,
         [](Scene& s) {
             s.terminal = true;
             return Plain(s, {"-o", "/dev/stdout", "-g", "/dev/fd/1", "-w", "/dev/stderr"});
         },
         0, kFirstAtom, {}},
        // The graph's last line is ended there: its companion starts on a line of its own.
        {"GraphAndCompanionOntoTheTerminal", Needs::Anyone,
         [](Scene& s) {
             s.terminal = true;
             return Plain(s, {"-o", "model.pdb", "-g", "/dev/fd/1"});
         },
         0, "}\nTHR.A.1 ", {"model.pdb"}},
        {"SequenceTypedOnTheTerminalThatTakesTheModel", Needs::Anyone,
         [](Scene& s) {
             s.terminal = true;
             s.typed = kFragmentSequence;
             return Plain(s, {"-s", "/dev/stdin", "-o", "/dev/stdout"});
         },
         0, "Sequence file has been loaded\n---------------\n\"TTCCPSIVARSN\"", {}},
        // The messages share the stream that is a device with the file written there.
        {"ModelOnStandardOutputWorkspaceOnADeviceOnStandardError", Needs::Anyone,
         [](Scene& s) {
             NullDevice(s, "null");
             s.Write("m.pdb", "");
             s.output = "m.pdb";
             s.errors = "null";
             return Plain(s, {"-o", "/dev/fd/1", "-w", "/dev/fd/2"});
         },
         0, "", {"m.pdb", "read"},
         [](Scene const& s, Snapshot const&, Snapshot const&) { ExpectModelAloneIn(s, "m.pdb"); }},

        {"ModelToStandardOutputWhoseReaderIsGone", Needs::Anyone,
         [](Scene& s) {
             s.output_reader_gone = true;
             s.Write("graph", "an earlier graph\n");
             s.Write("graph.rd", "an earlier graph's classes\n");
             s.Write("ws", "an earlier workspace\n");
             return Plain(s, {"-o", "/dev/fd/1", "-g", "graph", "-w", "ws"});
         },
         2, "\nError: Can't write the output file /dev/fd/1 (Broken pipe)\n", {"graph", "graph.rd", "ws"},
         [](Scene const&, Snapshot const&, Snapshot const& after) {
             for (char const* name : {"graph", "graph.rd", "ws"})
                 EXPECT_EQ(after.count(name), 0u) << name << ": a failed run leaves no file that could pass for its own";
         }},
        {"ModelFolderRemovedDuringTheRun", Needs::Anyone,
         [](Scene& s) { return RemovingAFolderDuringTheRun(s, "out", {"-o", "out/model.pdb"}); }, 2,
         "\nError: Can't open output file for writing \"out/model.pdb\" (No such file or directory)\n", {"out"}},
        {"ModelOnAFullDevice", Needs::Root,
         [](Scene& s) {
             // A device of its own that takes no byte, as /dev/full.
             if (mknod((s / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
                 s.skip = "no device can be made here";
             return Plain(s, {"-o", "full"});
         },
         2, "\nError: Can't write the output file full (No space left on device)\n", {}},

        // Options and paths.
        {"FrameWithWorkspace", Needs::Anyone,
         [](Scene& s) {
             s.Write("frame.pdb", Fragment());
             s.Write("graph", "an earlier graph\n");
             s.Write("graph.rd", "an earlier graph's classes\n");
             s.Write("ws", "an earlier workspace\n");
             return WithEarlierModel(s, {"-f", "frame.pdb", "-o", "model.pdb", "-g", "graph", "-w", "ws"});
         },
         1, "\nThe options -f (a static frame) and -w (a workspace file) exclude each other: a workspace file cannot "
            "hold the atoms of a static frame\n", {}},
        {"ModelPathEmpty", Needs::Anyone, [](Scene& s) { return WithEarlierModel(s, {"-o", ""}); }, 1,
         "\nThe path given with -o is empty\n", {}},
        {"ModelPathMissing", Needs::Anyone, [](Scene& s) { return Plain(s, {"-o"}); }, 1,
         "option requires an argument -- o", {}},
        {"UnknownOptionLetter", Needs::Anyone, [](Scene& s) { return WithEarlierModel(s, {"-H", "-o", "model.pdb"}); },
         1, "illegal option -- H", {}},
        {"LongGraphAndSequencePaths", Needs::Anyone,
         [](Scene& s) {
             std::string const deep = DeepFolder(s, 2400);
             s.Write(deep + "/seq", kFragmentSequence);
             return Plain(s, {"-s", deep + "/seq", "-g", s / (deep + "/graph"), "-o", "model.pdb"});
         },
         0, "Saving_to_PDB_file", {"model.pdb", DeepName(2400) + "/graph", DeepName(2400) + "/graph.rd"}},
        {"AtomsPast99999", Needs::Anyone,
         [](Scene& s) {
             s.Write("large.pdb", LargeBackbone());
             return std::vector<std::string>{"-i", "large.pdb", "-v", "-o", "model.pdb"};
         },
         0, "Saving_to_PDB_file", {"model.pdb"}, ExpectReadableSerials},
        {"LongModelName", Needs::Anyone, [](Scene& s) { return Plain(s, {"-o", std::string(250, 'm')}); }, 0,
         "Saving_to_PDB_file", {std::string(250, 'm')}},
        // The row's folders lie below the scene's, whose path must leave them room.
        {"ModelPathNearTheSystemsLimit", Needs::Anyone,
         [](Scene& s) {
             std::string const folders = s / NearLimitModel().substr(0, NearLimitModel().rfind('/'));
             if (folders.size() >= PATH_MAX) {
                 s.skip = "the temporary folder's path, " + (s / "") + ", leaves no room below it for the row's folders";
                 return std::vector<std::string>{};
             }
             fs::create_directories(folders);
             return Plain(s, {"-o", NearLimitModel()});
         },
         0, "Saving_to_PDB_file", {NearLimitModel()}},
    };
    return rows;
}

class RunFiles : public ::testing::TestWithParam<Row> {};

TEST_P(RunFiles, EveryFileEndsAsTheRowSays) {
    Row const& row = GetParam();
    if (row.needs == Needs::Root && !Root()) GTEST_SKIP() << "the row lays out files only root can";
    if (row.needs == Needs::Nobody && Root() && access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "running as root without setpriv: no unprivileged user to run as";
    Scene scene;
    std::vector<std::string> const arguments = row.setup(scene);
    if (row.needs == Needs::Nobody) {
        scene.as_nobody = true;
        if (Root()) {
            chmod((scene / "").c_str(), 0755);
            for (auto const& entry : fs::recursive_directory_iterator(scene / ""))
                lchown(entry.path().c_str(), kNobody, kNobody);
            lchown((scene / "").c_str(), kNobody, kNobody);
        }
    }
    if (!scene.skip.empty()) GTEST_SKIP() << scene.skip;
    std::string const root = scene / "";
    Snapshot const before = Take(root.substr(0, root.size() - 1));
    ProgramRun const run = RunIn(scene, arguments);
    Snapshot const after = Take(root.substr(0, root.size() - 1));

    EXPECT_EQ(run.status, row.status) << run.output;
    EXPECT_NE(run.output.find(row.message), std::string::npos) << run.output;
    if (row.status == 1) {
        EXPECT_EQ(run.output.find("<Timing"), std::string::npos) << run.output;
    }
    EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << run.output;
    // A file or the system that fails the run never shows as an internal check.
    ExpectNoInternalCheck(run.output);
    for (auto const& [name, entry] : before)
        if (row.changed.count(name) == 0) {
            ASSERT_EQ(after.count(name), 1u) << name << " was removed";
            EXPECT_TRUE(after.at(name) == entry) << name << " was changed";
        }
    for (auto const& [name, entry] : after)
        EXPECT_TRUE(before.count(name) == 1 || row.changed.count(name) == 1) << name << " appeared";
    if (row.check) row.check(scene, before, after);
}

INSTANTIATE_TEST_SUITE_P(Rows, RunFiles, ::testing::ValuesIn(Rows()),
                         [](auto const& info) { return std::string(info.param.name); });

// However few descriptors the limit of open files leaves, a run is refused before the
// work, keeping every earlier file, or writes every file: never does it fail at its end.
TEST(RunFilesDescriptors, EveryLimitIsRefusedAtTheStartOrWritesEveryFile) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers open files of their own, which the limits leave them without";
#else
    bool refused = false;
    bool written = false;
    for (rlim_t limit = 4; limit <= 14; ++limit) {
        Scene scene;
        scene.open_files_limit = limit;
        scene.Write("graph", "an earlier graph\n");
        scene.Write("ws", "an earlier workspace\n");
        std::vector<std::string> const arguments =
            WithEarlierModel(scene, {"-o", "model.pdb", "-g", "graph", "-w", "ws"});
        ProgramRun const run = RunIn(scene, arguments);
        ExpectNoInternalCheck(run.output);
        if (run.status == 1) {
            refused = true;
            EXPECT_NE(run.output.find("(Too many open files)"), std::string::npos) << limit << "\n" << run.output;
            EXPECT_NE(run.output.find("The run needs "), std::string::npos) << "a file blamed for the limit\n" << run.output;
            EXPECT_EQ(run.output.find("<Timing"), std::string::npos) << limit << "\n" << run.output;
            EXPECT_EQ(ReadText(scene / "model.pdb"), "an earlier model\n") << limit;
            EXPECT_EQ(ReadText(scene / "ws"), "an earlier workspace\n") << limit;
            EXPECT_FALSE(Exists(scene / "graph.rd")) << limit;
            continue;
        }
        EXPECT_EQ(run.status, 0) << "ulimit -n " << limit << "\n" << run.output;
        written = true;
        ExpectModelAt(scene, "model.pdb");
        EXPECT_EQ(ReadText(scene / "graph.rd").rfind("THR.A.1 ", 0), 0u) << limit;
        EXPECT_EQ(ReadText(scene / "ws").rfind("in.pdb", 0), 0u) << limit;
    }
    EXPECT_TRUE(refused && written);
#endif
}

// The names in the scene's folder.
std::set<std::string> Names(Scene const& scene) {
    std::set<std::string> names;
    for (auto const& entry : fs::directory_iterator(scene / "")) names.insert(entry.path().filename().string());
    return names;
}

// A run ended by a signal while it writes its files leaves no temporary file beside
// them, and the earlier files as they were. The interaction graph goes to a FIFO that
// nobody reads, so the run waits there with the model's replacement staged: the signal
// is sent once that replacement holds content (the empty probe of the folder at the
// start is gone by then).
TEST(RunFilesSignals, EndingSignalsLeaveNoTemporaryFile) {
    for (int const signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        Scene scene;
        std::vector<std::string> words = {Tupex4Path()};
        for (std::string const& word : WithEarlierModel(scene, {"-g", "graph", "-o", "model.pdb"}))
            words.push_back(word);
        ASSERT_EQ(mkfifo((scene / "graph").c_str(), 0644), 0);
        ASSERT_EQ(mkfifo((scene / "graph.rd").c_str(), 0644), 0);
        pid_t const child = fork();
        if (child == 0) {
            int const sink = open((scene / "log").c_str(), O_WRONLY | O_CREAT, 0644);
            dup2(sink, STDOUT_FILENO);
            dup2(sink, STDERR_FILENO);
            if (chdir((scene / "").c_str()) != 0) _exit(125);
            std::vector<char*> argv;
            for (std::string& word : words) argv.push_back(word.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(126);
        }
        auto replacement_staged = [&] {
            for (auto const& entry : fs::directory_iterator(scene / ""))
                if (std::error_code gone; entry.path().filename().string().starts_with(".tpx.") &&
                                          fs::file_size(entry.path(), gone) > 0 && !gone)
                    return true;
            return false;
        };
        int status = 0;
        bool ended = false;
        for (int wait = 0; wait < 3000 && !replacement_staged() && !ended; ++wait) {
            ended = waitpid(child, &status, WNOHANG) == child;
            if (!ended) usleep(100000);
        }
        ASSERT_FALSE(ended) << "the run ended before it staged the model: status " << status << "\n"
                            << ReadText(scene / "log");
        EXPECT_TRUE(replacement_staged()) << "the run never staged the model";
        kill(child, signal_number);
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
        EXPECT_EQ(Names(scene), (std::set<std::string>{"graph", "graph.rd", "in.pdb", "log", "model.pdb"}))
            << "signal " << signal_number;
        EXPECT_EQ(ReadText(scene / "model.pdb"), "an earlier model\n");
    }
}

// A signal that comes the moment a staged file has been created, before the program
// goes on, ends the run as it would have, leaving no staged file and the earlier model
// as it was: at the probe of the folder when the run starts and at the model's
// replacement at its end, whichever thread of the process takes the signal. A preloaded
// stand-in for openat sends it.
TEST(RunFilesSignals, SignalAsAStagedFileIsCreatedLeavesNoTemporaryFile) {
    struct Case {
        char const* file;
        int number;  // which staged file of the run
        int signal_number;
        char const* thread;  // which thread takes the signal
    };
    Case const cases[] = {
        {"the probe", 1, SIGTERM, "creating"},       {"the probe", 1, SIGINT, "creating"},
        {"the probe", 1, SIGHUP, "creating"},        {"the probe", 1, SIGTERM, "other"},
        {"the replacement", 2, SIGTERM, "creating"}, {"the replacement", 2, SIGINT, "creating"},
        {"the replacement", 2, SIGHUP, "creating"},  {"the replacement", 2, SIGINT, "other"},
    };
    // The address sanitizer's runtime refuses to start after a preloaded library; the
    // stand-in replaces nothing the runtime intercepts, and is itself built against it.
    std::string sanitizer_options = std::getenv("ASAN_OPTIONS") == nullptr ? "" : std::getenv("ASAN_OPTIONS");
    sanitizer_options += std::string(sanitizer_options.empty() ? "" : ":") + "verify_asan_link_order=0";
    for (Case const& row : cases) {
        SCOPED_TRACE(std::string(row.file) + ", signal " + std::to_string(row.signal_number) + " taken by the " +
                     row.thread + " thread");
        Scene scene;
        std::vector<std::string> const arguments = WithEarlierModel(scene, {"-o", "model.pdb"});
        // Named from the run's folder: LD_PRELOAD takes no path with a space or colon.
        scene.Link(SIGNAL_AT_STAGED_FILE_LIBRARY, "stand-in.so");
        scene.environment = {
            {"LD_PRELOAD", "./stand-in.so"},
            {"STAGED_FILE_NUMBER", std::to_string(row.number)},
            {"STAGED_FILE_SIGNAL", std::to_string(row.signal_number)},
            {"STAGED_FILE_SIGNAL_THREAD", row.thread},
            {"ASAN_OPTIONS", sanitizer_options},
        };
        ProgramRun const run = RunIn(scene, arguments);
        EXPECT_EQ(run.status, 128 + row.signal_number) << run.output;
        EXPECT_EQ(Names(scene), (std::set<std::string>{"in.pdb", "model.pdb", "stand-in.so"}));
        EXPECT_EQ(ReadText(scene / "model.pdb"), "an earlier model\n");
    }
}

// Memory that runs out anywhere (loading, worker threads starting, their first use of
// per-thread scratch, the pair energies, the search) ends the run with status 2 and the
// memory message, and leaves no model: the limits step through every stage of the
// largest development structure, several runs at once, as batches of runs met them.
TEST(RunFilesMemory, RunningOutAnywhereEndsWithTheMemoryMessage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limits";
#else
    ScratchFolder folder;
    folder.Write("2ISK.pdb", ReadText(DevStructure("2ISK.pdb")));
    std::vector<unsigned long> limits;
    for (unsigned long megabytes = 64; megabytes <= 254; megabytes += 38) limits.push_back(megabytes << 20);
    std::vector<std::thread> batch;
    std::vector<ProgramRun> runs(limits.size());
    for (std::size_t k = 0; k < limits.size(); ++k)
        batch.emplace_back([&, k] {
            std::string const model = "m" + std::to_string(k) + ".pdb";
            runs[k] = RunProgram({"-i", "2ISK.pdb", "-o", model}, folder / "", Tupex4Path(), 300, limits[k]);
        });
    for (std::thread& thread : batch) thread.join();
    for (std::size_t k = 0; k < limits.size(); ++k) {
        std::string const model = folder / ("m" + std::to_string(k) + ".pdb");
        if (runs[k].status == 0) {
            EXPECT_NE(ReadText(model).find("ATOM      1  N   LEU A   9"), std::string::npos) << (limits[k] >> 20);
            continue;
        }
        EXPECT_EQ(runs[k].status, 2) << (limits[k] >> 20) << " MB\n" << runs[k].output;
        EXPECT_NE(runs[k].output.find("\n\nError: Memory ran out"), std::string::npos)
            << (limits[k] >> 20) << " MB\n" << runs[k].output;
        EXPECT_FALSE(Exists(model)) << (limits[k] >> 20) << " MB";
    }
    for (auto const& entry : fs::directory_iterator(folder / ""))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".tpx.")) << entry.path();
#endif
}

// Memory that runs out while the workspace file is made (its image is as large as the
// workspace) ends the run with the memory message too, not as a workspace that could not
// be saved. Each run has one processor, so that the limits fall where the image is made.
TEST(RunFilesMemory, RunningOutWhileSavingTheWorkspaceEndsWithTheMemoryMessage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limits";
#else
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::vector<int> processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) processors.push_back(cpu);
    ScratchFolder folder;
    folder.Write("2ISK.pdb", ReadText(DevStructure("2ISK.pdb")));
    std::vector<unsigned long> const megabytes = {150, 175, 200};
    std::vector<ProgramRun> runs(megabytes.size());
    std::vector<std::thread> batch;
    for (std::size_t k = 0; k < megabytes.size(); ++k)
        batch.emplace_back([&, k] {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(processors[k % processors.size()], &one);
            sched_setaffinity(0, sizeof one, &one);
            std::string const workspace = "w" + std::to_string(k) + ".bin";
            runs[k] = RunProgram({"-i", "2ISK.pdb", "-v", "-w", workspace}, folder / "", Tupex4Path(), 300,
                                 megabytes[k] << 20);
        });
    for (std::thread& thread : batch) thread.join();
    for (std::size_t k = 0; k < megabytes.size(); ++k) {
        std::string const workspace = folder / ("w" + std::to_string(k) + ".bin");
        ExpectNoInternalCheck(runs[k].output);
        if (runs[k].status == 0) {
            EXPECT_EQ(ReadText(workspace).rfind("2ISK.pdb", 0), 0u) << megabytes[k] << " MB";
            continue;
        }
        EXPECT_EQ(runs[k].status, 2) << megabytes[k] << " MB\n" << runs[k].output;
        EXPECT_NE(runs[k].output.find("\n\nError: Memory ran out"), std::string::npos)
            << megabytes[k] << " MB\n" << runs[k].output;
        EXPECT_FALSE(Exists(workspace)) << megabytes[k] << " MB";
    }
#endif
}

}  // namespace
