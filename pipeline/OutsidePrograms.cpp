#include "OutsidePrograms.h"

#include "FileSystem.h"
#include "RunStopped.h"
#include "ScratchFiles.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qova {

namespace {

constexpr int kForwardedSignals[] = {SIGTERM, SIGINT, SIGHUP};

// How much of a program's error output is looked at for its last lines.
constexpr off_t kErrorTailBytes = 4096;
constexpr std::size_t kErrorTailLines = 3;
constexpr std::size_t kErrorTailCharacters = 300;

// The program qova waits for, 0 when none runs.
volatile sig_atomic_t running_child = 0;

// Passes the signal on to the running program, waits for it to end and then ends
// qova by the same signal, as it would have ended without the handler.
extern "C" void forward_and_end(int signal)
{
    const pid_t child = running_child;
    if (child > 0) {
        kill(child, signal);
        // A stopped program takes the signal only once it runs again.
        kill(child, SIGCONT);
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    remove_file_being_written();
    remove_scratch_files_on_signal();
    std::signal(signal, SIG_DFL);
    raise(signal);
}

// Whether qova started with one of the forwarded signals ignored (a script's background
// job ignores SIGINT, nohup SIGHUP): its programs then run in a process group of their own,
// as a signal sent to qova's group would reach a program that takes it back (R handles
// SIGINT whatever it started with); qova passes on those it does not ignore.
bool started_ignoring_a_forwarded_signal = false;

void install_forwarding()
{
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = forward_and_end;
        sigemptyset(&action.sa_mask);
        for (const int signal : kForwardedSignals)
            sigaddset(&action.sa_mask, signal);
        for (const int signal : kForwardedSignals) {
            struct sigaction previous {};
            // A signal ignored when qova started stays ignored, for qova and its programs.
            if (sigaction(signal, nullptr, &previous) != 0)
                continue;
            if (previous.sa_handler == SIG_IGN)
                started_ignoring_a_forwarded_signal = true;
            else
                sigaction(signal, &action, nullptr);
        }
        return true;
    }();
    (void)installed;
}

// The signals qova ignores for itself (see ignore_log_and_size_signals) that its
// programs get back as they were when qova started.
bool pipe_signal_was_default = false;
bool size_signal_was_default = false;

// Holds the forwarded signals back from the start of a program until its process id
// is known, so that a signal in between is not lost for the program.
class ForwardedSignalsBlocked {
public:
    ForwardedSignalsBlocked()
    {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (const int signal : kForwardedSignals)
            sigaddset(&blocked, signal);
        sigprocmask(SIG_BLOCK, &blocked, &previous_);
    }
    ~ForwardedSignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    ForwardedSignalsBlocked(const ForwardedSignalsBlocked&) = delete;
    ForwardedSignalsBlocked& operator=(const ForwardedSignalsBlocked&) = delete;

    const sigset_t& previous() const { return previous_; }

private:
    sigset_t previous_;
};

// A file descriptor closed when the object goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// Everything the child needs, made before the fork: between fork and exec the
// child may only make async-signal-safe calls.
struct ChildSetup {
    std::vector<char*> argv;
    std::vector<char*> environment;
    const char* working_dir = nullptr;
    int input = -1, output = -1, errors = -1;
    int report = -1;  // the write end of the pipe on which a failure before exec is reported
    pid_t parent = 0;
    const sigset_t* mask = nullptr;
    bool writes_log = false;  // standard output is qova's own
};

void restore_default(int signal)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

[[noreturn]] void fail_in_child(int report)
{
    const int error = errno;
    [[maybe_unused]] const ssize_t written = write(report, &error, sizeof error);
    _exit(kCannotStart);
}

[[noreturn]] void become_program(const ChildSetup& s)
{
    // The system kills the program when qova ends; if qova ended before this
    // call, the program must not start at all.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != s.parent)
        _exit(kCannotStart);
    if (started_ignoring_a_forwarded_signal && setpgid(0, 0) != 0)
        fail_in_child(s.report);
    if ((s.input >= 0 && dup2(s.input, 0) < 0) || (s.output >= 0 && dup2(s.output, 1) < 0) ||
        dup2(s.errors, 2) < 0)
        fail_in_child(s.report);
    if (s.working_dir && chdir(s.working_dir) != 0)
        fail_in_child(s.report);
    // A program writing into qova's log goes on when the log's reader is gone, as qova
    // does; a file-size limit ends a program as it would have without qova.
    if (pipe_signal_was_default && !s.writes_log)
        restore_default(SIGPIPE);
    if (size_signal_was_default)
        restore_default(SIGXFSZ);
    sigprocmask(SIG_SETMASK, s.mask, nullptr);
    execve(s.argv[0], s.argv.data(), s.environment.data());
    fail_in_child(s.report);
}

std::string read_from(int fd, off_t from)
{
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = pread(fd, buffer, sizeof buffer, from);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
        from += got;
    }
}

std::string tail_of(int fd)
{
    const off_t size = lseek(fd, 0, SEEK_END);
    return size <= 0 ? std::string() : read_from(fd, size > kErrorTailBytes ? size - kErrorTailBytes : 0);
}

int open_redirection(const std::string& path, int flags, std::string& why)
{
    const int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0)
        why = "cannot open " + path + ": " + std::strerror(errno);
    return fd;
}

}  // namespace

void pass_on_ending_signals()
{
    install_forwarding();
}

void ignore_log_and_size_signals()
{
    struct sigaction previous {};
    pipe_signal_was_default = sigaction(SIGPIPE, nullptr, &previous) == 0 && previous.sa_handler == SIG_DFL;
    size_signal_was_default = sigaction(SIGXFSZ, nullptr, &previous) == 0 && previous.sa_handler == SIG_DFL;
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

std::string error_output_end(const std::string& errors)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < errors.size()) {
        std::size_t end = errors.find('\n', start);
        if (end == std::string::npos)
            end = errors.size();
        std::string line = errors.substr(start, end - start);
        start = end + 1;
        for (char& c : line) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 32 || byte == 127)
                c = ' ';
            else if (byte > 127)
                c = '?';
        }
        if (line.find("Backtrace") != std::string::npos)
            break;
        if (line.find_first_not_of(' ') != std::string::npos)
            lines.push_back(line.substr(line.find_first_not_of(' ')));
    }
    std::string joined;
    for (std::size_t i = lines.size() > kErrorTailLines ? lines.size() - kErrorTailLines : 0; i < lines.size(); ++i)
        joined += (joined.empty() ? "" : " / ") + lines[i];
    if (joined.size() > kErrorTailCharacters)
        joined = "..." + joined.substr(joined.size() - kErrorTailCharacters);
    return joined;
}

namespace {

// Whether a program could not be started for want of qova's own resources (descriptors,
// memory, processes) rather than for anything of the program's.
bool out_of_resources(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOMEM || error == EAGAIN;
}

// Whether the environment entry ("NAME=value") is one of the entries' names.
bool named_in(const char* entry, const std::vector<std::string>& entries)
{
    for (const auto& given : entries) {
        const std::size_t name = given.find('=') + 1;
        if (std::strncmp(entry, given.c_str(), name) == 0)
            return true;
    }
    return false;
}

ProgramResult start_and_wait(const std::vector<std::string>& argv, const Redirection& io,
                             const std::string& working_dir, const std::vector<std::string>& environment,
                             int& start_errno)
{
    ProgramResult result;
    if (argv.empty())
        return result;
    ChildSetup setup;
    for (const auto& arg : argv)
        setup.argv.push_back(const_cast<char*>(arg.c_str()));
    setup.argv.push_back(nullptr);
    for (char** entry = environ; *entry; ++entry)
        if (!named_in(*entry, environment))
            setup.environment.push_back(*entry);
    for (const auto& entry : environment)
        setup.environment.push_back(const_cast<char*>(entry.c_str()));
    setup.environment.push_back(nullptr);
    setup.working_dir = working_dir.empty() ? nullptr : working_dir.c_str();

    Descriptor input, output, errors(memfd_create("qova-errors", MFD_CLOEXEC));
    if (!io.input.empty())
        input.reset(open_redirection(io.input, O_RDONLY, result.errors));
    if (io.capture_output)
        output.reset(memfd_create("qova-output", MFD_CLOEXEC));
    else if (!io.output.empty())
        output.reset(open_redirection(io.output, O_WRONLY | O_CREAT | (io.append_output ? O_APPEND : O_TRUNC),
                                      result.errors));
    if (!result.errors.empty()) {
        start_errno = errno;
        return result;
    }
    if (errors.get() < 0 || (io.capture_output && output.get() < 0)) {
        start_errno = errno;
        result.errors = std::string("cannot keep its output: ") + std::strerror(errno);
        return result;
    }
    int report_pipe[2];
    if (pipe2(report_pipe, O_CLOEXEC) != 0) {
        start_errno = errno;
        result.errors = std::string("cannot start it: ") + std::strerror(errno);
        return result;
    }
    Descriptor report_read(report_pipe[0]), report_write(report_pipe[1]);
    setup.input = input.get();
    setup.output = output.get();
    setup.errors = errors.get();
    setup.report = report_write.get();
    setup.parent = getpid();
    setup.writes_log = !io.capture_output && io.output.empty();

    install_forwarding();
    std::cout.flush();  // the child shares standard output
    pid_t child = 0;
    {
        const ForwardedSignalsBlocked blocked;
        setup.mask = &blocked.previous();
        child = fork();
        if (child == 0)
            become_program(setup);
        if (child < 0) {
            start_errno = errno;
            result.errors = std::string("cannot start it: ") + std::strerror(errno);
            return result;
        }
        running_child = child;
    }
    report_write.reset();
    int start_error = 0;
    ssize_t reported = 0;
    while ((reported = read(report_read.get(), &start_error, sizeof start_error)) < 0 && errno == EINTR) {
    }

    int status = 0;
    int waited = 0;
    while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    running_child = 0;
    if (reported == static_cast<ssize_t>(sizeof start_error)) {
        start_errno = start_error;
        result.errors = std::strerror(start_error);
        return result;
    }
    if (waited < 0)
        return result;
    result.started = true;
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
        result.status = 128 + result.signal;
    }
    if (io.capture_output) {
        result.captured = true;
        result.output = read_from(output.get(), 0);
    }
    result.errors = error_output_end(tail_of(errors.get()));
    return result;
}

}  // namespace

ProgramResult run_outside_program(const std::vector<std::string>& argv, const Redirection& io,
                                  const std::string& working_dir, const std::vector<std::string>& environment)
{
    int start_errno = 0;
    ProgramResult result = start_and_wait(argv, io, working_dir, environment, start_errno);
    // Such a program has not failed: the run has, whether the stage is optional or not.
    if (!result.started && out_of_resources(start_errno))
        throw RunStopped(program_failure(argv.front(), result));
    return result;
}

int run_program(const std::vector<std::string>& argv, const Redirection& io, const std::string& working_dir)
{
    return run_outside_program(argv, io, working_dir).status;
}

std::string program_failure(const std::string& program, const ProgramResult& result)
{
    if (!result.started) {
        if (access(program.c_str(), X_OK) != 0)
            return "cannot run " + program + ": the program is missing or not executable";
        return "cannot run " + program + ": " + result.errors;
    }
    std::string text = result.signal != 0 ? program + " was ended by signal " + std::to_string(result.signal) + " (" +
                                                strsignal(result.signal) + ")"
                                          : program + " ended with status " + std::to_string(result.status);
    if (!result.errors.empty())
        text += ": " + result.errors;
    return text;
}

std::string unusable_output(const std::string& program, const ProgramResult& result, const std::string& missing)
{
    // The last line of its standard output that is not blank, shown as error output is.
    std::string last;
    for (std::size_t end = result.output.size(); end > 0 && last.empty();) {
        const std::size_t start = result.output.rfind('\n', end - 1);
        const std::size_t from = start == std::string::npos ? 0 : start + 1;
        last = error_output_end(result.output.substr(from, end - from));
        end = start == std::string::npos ? 0 : start;
    }
    std::string text = program + " ended with status 0, but " + missing;
    if (last.empty() && result.errors.empty())
        return text + (result.captured ? "; it printed nothing" : "; its error output is empty");
    if (!last.empty())
        text += "; it printed last \"" + last + "\"";
    if (!result.errors.empty())
        text += (last.empty() ? "; " : ", ") + std::string("its error output ends with \"") + result.errors + "\"";
    return text;
}

ProgramResult run_required_program(const std::string& context, const std::vector<std::string>& argv,
                                   const Redirection& io, const std::string& working_dir,
                                   const std::vector<std::string>& environment)
{
    ProgramResult result = run_outside_program(argv, io, working_dir, environment);
    if (result.status != 0)
        throw RunStopped(context + program_failure(argv.front(), result));
    return result;
}

}  // namespace qova
