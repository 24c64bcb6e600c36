// program_launcher: starts a program of the scripts (scripts/script_run.py) as its
// parent asks, with the setup that Python could only do by running Python between fork
// and exec, which makes every start many times slower:
//   program_launcher PARENT_PID ERROR_FD SIGNALS PROGRAM [ARGUMENT...]
// It sets the parent-death signal (SIGKILL), so that the program ends with the thread
// that started it, also when the script is killed; ends itself by SIGKILL at once when
// that parent (PARENT_PID) has already ended; unblocks SIGNALS (comma-separated numbers,
// or "-" for none), which the starting thread blocks; and executes PROGRAM, looked for on
// the PATH of its environment when it names no folder, as Python's subprocess looks for
// it. When it cannot execute it, it writes the error's number in decimal on ERROR_FD,
// which is closed on the program's start, and ends with status 127.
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
#include <unistd.h>

namespace {

bool parse_number(const char* text, const char* end, long& number)
{
    char* parsed = nullptr;
    errno = 0;
    number = std::strtol(text, &parsed, 10);
    return errno == 0 && parsed != text && parsed == end;
}

bool unblock(const char* list)
{
    if (std::strcmp(list, "-") == 0)
        return true;
    sigset_t set;
    sigemptyset(&set);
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
    return sigprocmask(SIG_UNBLOCK, &set, nullptr) == 0;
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
    // Where the system refuses the parent-death signal, the program runs without it.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) == 0 && getppid() != static_cast<pid_t>(parent))
        raise(SIGKILL);
    const int error = unblock(argv[3]) ? execute(argv + 4) : EINVAL;
    char reported[16];
    const int length = std::snprintf(reported, sizeof reported, "%d", error);
    while (write(static_cast<int>(error_fd), reported, static_cast<std::size_t>(length)) < 0 && errno == EINTR) {
    }
    return failed;
}
