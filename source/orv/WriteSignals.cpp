#include "WriteSignals.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace orv {

namespace {

struct WriteSignal {
    int number;
    int failure;  // errno of the write that raises it
};
constexpr WriteSignal kWriteSignals[] = {{SIGPIPE, EPIPE}, {SIGXFSZ, EFBIG}};

sigset_t WriteSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (WriteSignal const& signal : kWriteSignals) sigaddset(&set, signal.number);
    return set;
}

// Whether the signal is pending on the calling thread itself, as the kernel leaves the one
// a failed write raises (a signal sent to the process is pending on the process). Told by
// the thread's status file ("SigPnd:", a hexadecimal mask); where that cannot be read, a
// pending write signal is taken for the thread's own, so that it never ends the client.
bool PendingOnThisThread(int number) {
    int const descriptor = open("/proc/thread-self/status", O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return true;
    char text[4096];
    ssize_t const length = read(descriptor, text, sizeof text - 1);
    close(descriptor);
    if (length <= 0) return true;
    text[length] = '\0';
    char const* const line = std::strstr(text, "\nSigPnd:");
    if (line == nullptr) return true;
    unsigned long long const mask = std::strtoull(line + 8, nullptr, 16);
    return ((mask >> (number - 1)) & 1u) != 0;
}

}  // namespace

WriteSignalsHeld::WriteSignalsHeld() : errorBefore_(errno) {
    sigset_t const held = WriteSignalSet();
    sigemptyset(&pendingBefore_);
    sigpending(&pendingBefore_);
    pthread_sigmask(SIG_BLOCK, &held, &previousMask_);
    // A write of this scope that fails leaves its reason here.
    errno = 0;
}

WriteSignalsHeld::~WriteSignalsHeld() {
    // The write's own reason (errno) is what its caller reports.
    int const error = errno;
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    for (WriteSignal const& signal : kWriteSignals) {
        if (sigismember(&pending, signal.number) != 1 || sigismember(&pendingBefore_, signal.number) == 1) continue;
        if (error != signal.failure && !PendingOnThisThread(signal.number)) continue;
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal.number);
        timespec const now{0, 0};
        while (sigtimedwait(&only, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    errno = error != 0 ? error : errorBefore_;
}

}  // namespace orv
