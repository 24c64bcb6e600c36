#include "WriteSignals.h"

#include <cerrno>
#include <ctime>
#include <pthread.h>

namespace orv {

namespace {

constexpr int kWriteSignals[] = {SIGPIPE, SIGXFSZ};

sigset_t WriteSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int const signal_number : kWriteSignals) sigaddset(&set, signal_number);
    return set;
}

}  // namespace

WriteSignalsHeld::WriteSignalsHeld() {
    int const error = errno;
    sigset_t const held = WriteSignalSet();
    sigemptyset(&pendingBefore_);
    sigpending(&pendingBefore_);
    pthread_sigmask(SIG_BLOCK, &held, &previousMask_);
    errno = error;
}

WriteSignalsHeld::~WriteSignalsHeld() {
    // The write's own reason (errno) is what its caller reports.
    int const error = errno;
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    for (int const signal_number : kWriteSignals) {
        if (sigismember(&pending, signal_number) != 1 || sigismember(&pendingBefore_, signal_number) == 1) continue;
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal_number);
        timespec const now{0, 0};
        while (sigtimedwait(&only, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    errno = error;
}

}  // namespace orv
