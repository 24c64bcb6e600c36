// program_launcher: starts a program of the scripts (scripts/scripts_lib/script_run.py)
// as its parent asks, with the setup that Python could only do by running Python between fork
// and exec, which makes every start many times slower, and reports the program's own
// resource use:
//   program_launcher PARENT_PID ERROR_FD SIGNALS PROGRAM [ARGUMENT...]
// It sets the parent-death signal (SIGKILL), so that it ends with the thread that started
// it, also when the script is killed, and ends itself by SIGKILL at once when that parent
// (PARENT_PID) has already ended. It then starts PROGRAM as a child of its own small image,
// so that the program's peak memory starts from that image's rather than from the script's
// (a child's peak counts the memory of the process it was started from): the child sets
// its own parent-death signal, tied to the launcher, unblocks SIGNALS (comma-separated
// numbers, or "-" for none), which the starting thread blocks, and executes PROGRAM,
// looked for on the PATH of its environment when it names no folder, as Python's
// subprocess looks for it. The launcher waits for it with the ending signals blocked, so
// that a SIGTERM to the process group is the program's to act on, and ends as the program
// ended: with its exit status, or by the signal that ended it (without a core dump of its
// own, which would record the program's crash a second time, as the launcher's).
// It writes on ERROR_FD, which the program does not inherit, in decimal text: "error N"
// when the program could not be executed (N its errno), and once the program has ended,
// "usage" and the 16 fields of the program's struct rusage (user and system time each as
// seconds and microseconds, then the others in their order).
// It uses the C library alone, linked in where the system allows, without the C++ one, whose
// loading and set-up would take longer than the rest of the start.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool parse_number(const char* text, const char* end, long& number)
{
    char* parsed = nullptr;
    errno = 0;
    number = std::strtol(text, &parsed, 10);
    return errno == 0 && parsed != text && parsed == end;
}

bool parse_signals(const char* list, sigset_t& set)
{
    sigemptyset(&set);
    if (std::strcmp(list, "-") == 0)
        return true;
    for (const char* start = list;;) {
        const char* end = std::strchr(start, ',');
        if (end == nullptr)
            end = start + std::strlen(start);
        long number = 0;
        if (!parse_number(start, end, number) || number <= 0 || number > INT_MAX ||
            sigaddset(&set, static_cast<int>(number)) != 0)
            return false;
        if (*end == '\0')
            break;
        start = end + 1;
    }
    return true;
}

// The errno of the failed attempts to execute the program, as Python's subprocess reports
// it: the first error other than a missing file or folder, else the last one.
int execute(char** arguments)
{
    const char* program = arguments[0];
    if (std::strchr(program, '/') != nullptr) {
        execv(program, arguments);
        return errno;
    }
    const char* path = std::getenv("PATH");
    const char* folders = path != nullptr ? path : "/bin:/usr/bin";
    const std::size_t name_length = std::strlen(program);
    int reported = 0;
    int last = ENOENT;
    for (const char* start = folders;;) {
        const char* end = std::strchr(start, ':');
        if (end == nullptr)
            end = start + std::strlen(start);
        const std::size_t folder_length = static_cast<std::size_t>(end - start);
        char candidate[PATH_MAX];
        if (folder_length + 1 + name_length < sizeof candidate) {
            std::memcpy(candidate, start, folder_length);
            std::size_t length = folder_length;
            if (length > 0 && candidate[length - 1] != '/')
                candidate[length++] = '/';
            std::memcpy(candidate + length, program, name_length + 1);
            execv(candidate, arguments);
            last = errno;
        } else {
            last = ENAMETOOLONG;
        }
        if (last != ENOENT && last != ENOTDIR && reported == 0)
            reported = last;
        if (*end == '\0')
            break;
        start = end + 1;
    }
    return reported != 0 ? reported : last;
}

// Writes a line of the report whole: it is shorter than a pipe takes at once.
void report(int descriptor, const char* line, int length)
{
    if (length <= 0)
        return;
    while (write(descriptor, line, static_cast<std::size_t>(length)) < 0 && errno == EINTR) {
    }
}

void report_error(int descriptor, int error)
{
    char line[32];
    report(descriptor, line, std::snprintf(line, sizeof line, "error %d\n", error));
}

void report_usage(int descriptor, const rusage& usage)
{
    char line[512];
    report(descriptor, line,
           std::snprintf(line, sizeof line,
                         "usage %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld\n",
                         static_cast<long>(usage.ru_utime.tv_sec), static_cast<long>(usage.ru_utime.tv_usec),
                         static_cast<long>(usage.ru_stime.tv_sec), static_cast<long>(usage.ru_stime.tv_usec),
                         usage.ru_maxrss, usage.ru_ixrss, usage.ru_idrss, usage.ru_isrss, usage.ru_minflt,
                         usage.ru_majflt, usage.ru_nswap, usage.ru_inblock, usage.ru_oublock, usage.ru_msgsnd,
                         usage.ru_msgrcv, usage.ru_nsignals, usage.ru_nvcsw, usage.ru_nivcsw));
}

// Ends the launcher as the program ended: by the same signal, else with the same status.
// A signal that dumps core dumps none of the launcher: RLIMIT_CORE at 0 keeps a core file
// from being written, and not being dumpable keeps a core handler the system pipes dumps to
// (core_pattern "|...", which is called whatever RLIMIT_CORE says) from recording a second
// crash, the launcher's, beside the program's.
[[noreturn]] void end_as(int status)
{
    if (WIFSIGNALED(status)) {
        const int number = WTERMSIG(status);
        const rlimit no_core = {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
        signal(number, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, number);
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
        raise(number);
        _exit(128 + number);  // a signal whose default leaves a process running never ends a program
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

}  // namespace

int main(int argc, char** argv)
{
    const int failed = 127;
    long parent = 0;
    long error_fd = 0;
    if (argc < 5 || !parse_number(argv[1], argv[1] + std::strlen(argv[1]), parent) ||
        !parse_number(argv[2], argv[2] + std::strlen(argv[2]), error_fd) || error_fd < 0 || error_fd > INT_MAX ||
        fcntl(static_cast<int>(error_fd), F_SETFD, FD_CLOEXEC) != 0) {
        std::fputs("usage: program_launcher PARENT_PID ERROR_FD SIGNALS PROGRAM [ARGUMENT...]\n", stderr);
        return failed;
    }
    const int reports = static_cast<int>(error_fd);
    // Where the system refuses the parent-death signal, the program runs without it.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) == 0 && getppid() != static_cast<pid_t>(parent))
        raise(SIGKILL);
    sigset_t unblocked;
    if (!parse_signals(argv[3], unblocked)) {
        report_error(reports, EINVAL);
        return failed;
    }
    // The launcher blocks the ending signals, so that the program alone acts on those sent to
    // the group, and a reader of the report that went away, which leaves the report unwritten;
    // the program gets the mask found, with SIGNALS unblocked.
    const int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
    sigset_t ending;
    sigemptyset(&ending);
    for (const int number : ending_signals)
        sigaddset(&ending, number);
    sigset_t program_mask;
    sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
    sigprocmask(SIG_BLOCK, &ending, &program_mask);
    // A SIGCHLD left ignored would reap the program unasked; the program gets it as found.
    struct sigaction child_action = {};
    struct sigaction found_child_action = {};
    child_action.sa_handler = SIG_DFL;
    sigaction(SIGCHLD, &child_action, &found_child_action);

    // The child borrows the launcher's memory until it executes the program (vfork), which
    // copying it would make several times slower on some virtual machines: until then it
    // makes system calls on its own behalf alone, and returns from no function the launcher
    // entered.
    const pid_t launcher = getpid();
    const pid_t program = vfork();
    if (program < 0) {
        report_error(reports, errno);
        return failed;
    }
    if (program == 0) {
        // The launcher has ended (SIGKILL) before the parent-death signal was set: the
        // program does not start.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) == 0 && getppid() != launcher)
            _exit(failed);
        sigaction(SIGCHLD, &found_child_action, nullptr);
        sigprocmask(SIG_SETMASK, &program_mask, nullptr);
        report_error(reports, execute(argv + 4));
        _exit(failed);
    }
    // The program's standard streams are its own: a reader of its output meets their end
    // when the program closes them.
    for (int descriptor = 0; descriptor <= 2; ++descriptor)
        if (descriptor != reports)
            close(descriptor);
    int status = 0;
    rusage usage = {};
    while (wait4(program, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            return failed;
    }
    report_usage(reports, usage);
    end_as(status);
}
