// Preloaded (LD_PRELOAD) into a run of Tupex4 by the signal tests, it lets a signal land
// at the moment a staged file (".tpx." beside an output file) has just been created,
// before the program goes on: a handler that does not yet know of the file then leaves
// it behind. It stands in for openat; once the real openat has created the staged file
// that STAGED_FILE_NUMBER counts (1 for the first of the run), the signal numbered
// STAGED_FILE_SIGNAL is sent before openat returns, as STAGED_FILE_SIGNAL_THREAD says:
// - "creating": to the creating thread itself, which runs the handler at once;
// - "other": to another thread of the process, one of the stand-in's own, while the
//   creating thread holds the signal back and waits until that thread has taken it.
// Without the three variables it only passes the calls on.

// The stand-in defines openat itself, which the fortified headers define inline.
#undef _FORTIFY_SOURCE

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct Plan {
    int number = 0;  // which staged file, counted from 1; 0 when none is planned
    int signal = 0;
    bool other_thread = false;
};

Plan const& ThePlan() {
    static Plan const plan = [] {
        Plan read;
        char const* number = std::getenv("STAGED_FILE_NUMBER");
        char const* signal = std::getenv("STAGED_FILE_SIGNAL");
        char const* thread = std::getenv("STAGED_FILE_SIGNAL_THREAD");
        if (number == nullptr || signal == nullptr || thread == nullptr) return read;
        read.number = std::atoi(number);
        read.signal = std::atoi(signal);
        read.other_thread = std::strcmp(thread, "other") == 0;
        return read;
    }();
    return plan;
}

bool StagedName(char const* path) {
    char const* const slash = std::strrchr(path, '/');
    return std::strncmp(slash == nullptr ? path : slash + 1, ".tpx.", 5) == 0;
}

void* TakeSignal(void* signal) {
    int const number = static_cast<int>(reinterpret_cast<std::intptr_t>(signal));
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    // Sent to this thread, the signal is taken before pthread_kill returns.
    pthread_kill(pthread_self(), number);
    return nullptr;
}

void SendSignal(Plan const& plan) {
    if (!plan.other_thread) {
        pthread_kill(pthread_self(), plan.signal);
        return;
    }
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, plan.signal);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &only, &previous);
    pthread_t other;
    if (pthread_create(&other, nullptr, TakeSignal, reinterpret_cast<void*>(static_cast<std::intptr_t>(plan.signal))) ==
        0)
        pthread_join(other, nullptr);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

std::atomic<int> staged_files_created{0};

}  // namespace

extern "C" int openat(int folder, char const* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list rest;
        va_start(rest, flags);
        mode = static_cast<mode_t>(va_arg(rest, unsigned int));
        va_end(rest);
    }
    using Openat = int (*)(int, char const*, int, ...);
    static Openat const real = reinterpret_cast<Openat>(dlsym(RTLD_NEXT, "openat"));
    int const descriptor = real(folder, path, flags, mode);
    Plan const& plan = ThePlan();
    if (descriptor >= 0 && plan.number > 0 && (flags & O_CREAT) != 0 && StagedName(path) &&
        ++staged_files_created == plan.number)
        SendSignal(plan);
    return descriptor;
}
