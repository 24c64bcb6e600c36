// The client's process is the client's: each row uses the library as a client does and
// checks that the library leaves the process's own state as it is. Its umask stays what
// the client set, also for the files another thread creates while the library writes its
// own; its signal actions and mask stay too, and a write the system refuses (a file-size
// limit, a FIFO whose reader has gone) fails the call with the system's reason ("File too
// large", "Broken pipe"), leaves no file behind, and the client lives, also where the
// library writes onto the client's own std::cout; a signal another process sends while
// the library writes stays the client's (its handler runs, a thread of its own takes it
// by sigwait). Rows whose fault
// would end the process run in a child process; a child ended by a signal fails its row.
// Its random sequence (rand, srand) is its own: unseeded it is the one srand(1) gives, as
// in a program without the library, and a seed it sets gives its sequence around any call.
// Usage: client_process <parameter file> <input PDB file> <empty scratch folder>
#include "ClientSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace installed_client;

namespace {

// A structure with its fitted rotamers and its interaction graph.
TUPEX::IConformationalSpace* Packed(std::string const& parameters, std::string const& input) {
    TUPEX::IConformationalSpace* const space = TUPEX::CreateConformationalSpace(parameters.c_str(), "packed");
    space->LoadResidues(input.c_str(), true, nullptr);
    space->ComputeInteractionGraph("");
    return space;
}

unsigned Mode(fs::path const& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::size_t Occurrences(std::string const& text, std::string const& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

std::set<std::string> Names(fs::path const& folder) {
    std::set<std::string> names;
    for (fs::directory_entry const& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// Whether the signals of a refused write are as the client left them: default actions,
// not blocked, none pending.
bool SignalsUntouched() {
    sigset_t blocked, pending;
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    sigpending(&pending);
    for (int const signal_number : {SIGPIPE, SIGXFSZ}) {
        struct sigaction action {};
        sigaction(signal_number, nullptr, &action);
        if (action.sa_handler != SIG_DFL || sigismember(&blocked, signal_number) == 1 ||
            sigismember(&pending, signal_number) == 1)
            return false;
    }
    return true;
}

// Every call that writes a file or a client's stream, into `folder`; `target` is the
// path each path-taking call writes to. The streams are the client's own, unbuffered, so
// that every write to them is the library's. Returns whether every call failed.
bool EveryWriteFails(TUPEX::IConformationalSpace& space, fs::path const& target, int streamDescriptor) {
    bool const saved = space.SaveWorkspace(target.c_str());
    bool const exported = space.ExportParameters(target.c_str());
    space.ComputeInteractionGraph(target.c_str());
    std::FILE* const stream = fdopen(dup(streamDescriptor), "w");
    std::setvbuf(stream, nullptr, _IONBF, 0);
    bool const streamed = space.WriteWorkspace(stream);
    std::FILE* const graph = fdopen(dup(streamDescriptor), "w");
    std::FILE* const classes = fdopen(dup(streamDescriptor), "w");
    std::setvbuf(graph, nullptr, _IONBF, 0);
    std::setvbuf(classes, nullptr, _IONBF, 0);
    space.WriteGraphFiles(graph, classes);
    bool const graphFailed = std::ferror(graph) != 0 && std::ferror(classes) != 0;
    for (std::FILE* const file : {stream, graph, classes}) std::fclose(file);
    return !saved && !exported && !streamed && graphFailed;
}

// The structure without its C-alpha atoms: LoadResidues warns about every residue.
std::string WithoutCAlphas(std::string const& input, fs::path const& folder) {
    fs::create_directories(folder);
    std::FILE* const in = std::fopen(input.c_str(), "r");
    fs::path const path = folder / "no_ca.pdb";
    std::FILE* const out = std::fopen(path.c_str(), "w");
    char line[256];
    while (in != nullptr && out != nullptr && std::fgets(line, sizeof line, in) != nullptr)
        if (std::strncmp(line, "ATOM", 4) != 0 || std::strncmp(line + 12, " CA ", 4) != 0) std::fputs(line, out);
    if (in != nullptr) std::fclose(in);
    if (out != nullptr) std::fclose(out);
    return path;
}

std::atomic<int> handled[NSIG];

void Count(int signal_number) { ++handled[signal_number]; }

// A process that, once the client's write into the pipe waits for its reader (the pipe is
// full), sends the client each of the signals, and then reads the pipe to its end.
pid_t SenderAndLateReader(int reading, int writing, std::vector<int> const& signals) {
    pid_t const client = getpid();
    pid_t const helper = fork();
    if (helper != 0) return helper;
    close(writing);
    int const capacity = fcntl(reading, F_GETPIPE_SZ);
    for (int waited = 0, queued = 0; waited < 3000; ++waited) {
        if (ioctl(reading, FIONREAD, &queued) == 0 && queued >= capacity) break;
        usleep(10000);
    }
    for (int const signal_number : signals) kill(client, signal_number);
    usleep(300000);
    char buffer[65536];
    while (read(reading, buffer, sizeof buffer) > 0) {
    }
    _exit(0);
}

// WriteWorkspace of a packed structure into a pipe that its reader drains only after the
// signals came; whether the whole image was written.
bool WrittenWhileSignalled(std::string const& parameters, std::string const& input, std::vector<int> const& signals) {
    Workspace const w(Packed(parameters, input));
    int channel[2];
    if (pipe(channel) != 0) return false;
    pid_t const helper = SenderAndLateReader(channel[0], channel[1], signals);
    close(channel[0]);
    std::FILE* const stream = fdopen(channel[1], "w");
    bool const written = w.space->WriteWorkspace(stream);
    std::fclose(stream);
    int status = 0;
    waitpid(helper, &status, 0);
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything else: an unseeded generator gives the sequence of srand(1).
    int const unseeded = std::rand();
    std::srand(1);
    bool const unseededIsStandard = std::rand() == unseeded;
    if (argc != 4) {
        std::fprintf(stderr, "Usage: %s <parameter file> <input PDB file> <empty scratch folder>\n", argv[0]);
        return 2;
    }
    std::string const parameters = argv[1];
    std::string const input = argv[2];
    fs::path const scratch = argv[3];
    umask(022);
    TUPEX::SetupConsoleOutput(reinterpret_cast<void*>(&Collect), nullptr);

    struct Row {
        char const* calls;
        char const* situation;
        std::function<bool()> check;
    };
    std::vector<Row> const rows = {
        {"(start-up)", "rand() of a client that never called srand",
         [&] {
             if (!unseededIsStandard) std::printf("  the first rand() is not the one srand(1) gives\n");
             return unseededIsStandard;
         }},
        {"every call that writes or computes", "rand() after the client's srand(42)",
         [&] {
             fs::create_directories(scratch / "random");
             std::srand(42);
             int expected[4];
             for (int& value : expected) value = std::rand();
             std::srand(42);
             {
                 Workspace const w(Packed(parameters, input));
                 w.space->DeriveOptimum("", nullptr);
                 if (!w.space->SaveWorkspace((scratch / "random" / "saved").c_str()) ||
                     !w.space->ExportParameters((scratch / "random" / "exported.ini").c_str()))
                     return false;
                 w.space->ComputeInteractionGraph((scratch / "random" / "graph").c_str());
                 Workspace const restored(TUPEX::RestoreWorkspace((scratch / "random" / "saved").c_str()));
                 if (restored.space == nullptr) return false;
             }
             for (int const value : expected)
                 if (std::rand() != value) return false;
             return true;
         }},
        {"SaveWorkspace, ExportParameters", "300 new files while another thread creates files of mode 0666",
         [&] {
             fs::create_directories(scratch / "modes");
             fs::create_directories(scratch / "saves");
             Workspace const w(Packed(parameters, input));
             std::atomic<bool> stop{false};
             std::atomic<long> created{0}, wrong{0};
             std::thread other([&] {
                 for (long k = 0; !stop; ++k) {
                     fs::path const path = scratch / "modes" / std::to_string(k);
                     int const descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                     if (descriptor < 0 || Mode(path) != 0644) ++wrong;
                     if (descriptor >= 0) close(descriptor);
                     unlink(path.c_str());
                     ++created;
                 }
             });
             bool written = true;
             for (int k = 0; k < 300 && written; ++k) {
                 fs::path const path = scratch / "saves" / std::to_string(k);
                 fs::path const exported = path.string() + ".ini";
                 written = w.space->SaveWorkspace(path.c_str()) && Mode(path) == 0644 &&
                           w.space->ExportParameters(exported.c_str()) && Mode(exported) == 0644;
                 fs::remove(path);
                 fs::remove(exported);
             }
             stop = true;
             other.join();
             if (wrong != 0) std::printf("  %ld of %ld files the other thread created had another mode than 0644\n",
                                         wrong.load(), created.load());
             return written && wrong == 0 && created > 0 && umask(022) == 022;
         }},
        {"every call that writes", "a file-size limit of 1 KiB (ulimit -f 1)",
         [&] {
             return InChild(300, [&] {
                 fs::path const folder = scratch / "limit";
                 fs::create_directories(folder);
                 Workspace const w(Packed(parameters, input));
                 int const stream = open((folder / "stream").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                 rlimit limit {};
                 getrlimit(RLIMIT_FSIZE, &limit);
                 limit.rlim_cur = 1024;
                 if (stream < 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
                 printed.clear();
                 bool const failed = EveryWriteFails(*w.space, folder / "target", stream);
                 close(stream);
                 // Save, export and the graph say why; nothing but the client's own stream
                 // is left in the folder.
                 return failed && Occurrences(printed, "(File too large)") == 3 &&
                        Names(folder) == std::set<std::string>{"stream"} && SignalsUntouched();
             });
         }},
        {"every call that writes", "a FIFO whose reader has gone",
         [&] {
             return InChild(300, [&] {
                 fs::path const folder = scratch / "pipe";
                 fs::create_directories(folder);
                 fs::path const fifo = folder / "fifo";
                 if (mkfifo(fifo.c_str(), 0600) != 0) return false;
                 Workspace const w(Packed(parameters, input));
                 // The client holds the FIFO's writing end; its reader opens and goes.
                 int const reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                 int const writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
                 close(reader);
                 if (reader < 0 || writer < 0) return false;
                 printed.clear();
                 bool const failed = EveryWriteFails(*w.space, fifo, writer);
                 close(writer);
                 return failed && Occurrences(printed, "(Broken pipe)") == 3 &&
                        Names(folder) == std::set<std::string>{"fifo"} && SignalsUntouched();
             });
         }},
        {"LoadResidues onto std::cout", "standard output a pipe whose reader has gone",
         [&] {
             return InChild(300, [&] {
                 std::string const broken = WithoutCAlphas(input, scratch / "stream");
                 int gone[2];
                 if (pipe(gone) != 0) return false;
                 close(gone[0]);
                 dup2(gone[1], STDOUT_FILENO);
                 close(gone[1]);
                 TUPEX::SetupConsoleOutput(reinterpret_cast<void*>(&Collect), &std::cout);
                 Workspace const w(TUPEX::CreateConformationalSpace(parameters.c_str(), "stream"));
                 unsigned const loaded = w.space->LoadResidues(broken.c_str(), false, nullptr);
                 // The warnings were lost with the stream; the client goes on.
                 return loaded == 0 && std::cout.bad() && SignalsUntouched();
             });
         }},
        {"WriteWorkspace into a pipe", "SIGPIPE and SIGXFSZ sent by another process while it writes",
         [&] {
             return InChild(300, [&] {
                 struct sigaction action {};
                 action.sa_handler = Count;
                 action.sa_flags = SA_RESTART;
                 sigemptyset(&action.sa_mask);
                 for (int const signal_number : {SIGPIPE, SIGXFSZ}) sigaction(signal_number, &action, nullptr);
                 bool const written = WrittenWhileSignalled(parameters, input, {SIGPIPE, SIGXFSZ});
                 sigset_t blocked, pending;
                 pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
                 sigpending(&pending);
                 // Each handler ran once, and the mask is the client's again.
                 return written && handled[SIGPIPE] == 1 && handled[SIGXFSZ] == 1 &&
                        sigismember(&blocked, SIGPIPE) == 0 && sigismember(&pending, SIGPIPE) == 0;
             });
         }},
        {"WriteWorkspace into a pipe", "another process's SIGPIPE, which a client's thread then sigwaits for",
         [&] {
             return InChild(300, [&] {
                 sigset_t waited;
                 sigemptyset(&waited);
                 sigaddset(&waited, SIGPIPE);
                 pthread_sigmask(SIG_BLOCK, &waited, nullptr);
                 bool const written = WrittenWhileSignalled(parameters, input, {SIGPIPE});
                 // The signal waits for the client's thread that takes it.
                 std::atomic<int> received{0};
                 std::thread waiter([&] {
                     timespec const patience{10, 0};
                     if (sigtimedwait(&waited, nullptr, &patience) == SIGPIPE) ++received;
                 });
                 waiter.join();
                 sigset_t blocked;
                 pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
                 return written && received == 1 && sigismember(&blocked, SIGPIPE) == 1;
             });
         }},
    };

    int failed = 0;
    for (Row const& row : rows) {
        bool ok = false;
        std::string error;
        printed.clear();
        try {
            ok = row.check();
        } catch (char const* text) {
            error = text;
        }
        std::printf("%-34s %-70s %s\n", row.calls, row.situation, ok ? "ok" : "FAILED");
        if (!error.empty()) std::printf("  %s\n", error.c_str());
        if (!ok) ++failed;
    }
    std::printf("%d passed, %d failed\n", static_cast<int>(rows.size()) - failed, failed);
    return failed == 0 ? 0 : 1;
}
