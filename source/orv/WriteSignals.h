// Writes that never end their process by a signal. A write to a pipe or FIFO whose reader
// has gone raises SIGPIPE, and one past the file-size limit (RLIMIT_FSIZE) SIGXFSZ; both
// end a process that keeps their default action, before the write can fail with EPIPE or
// EFBIG. The kernel sends both to the very thread that writes, so while an object of this
// class lives the calling thread alone holds the two signals back, and when it goes it
// takes only the ones its own failed writes raised (sigtimedwait without waiting) before
// putting the thread's mask back as it was. A signal that someone else sent meanwhile
// stays pending for the client: its handler runs, or its sigwait thread gets it. The
// process's signal actions are never touched: a library writes this way for its client,
// and the write fails with the system's reason instead.
// Hold the signals only around the writes that reach the file: each hold costs system calls.
#pragma once

#include <csignal>

namespace orv {

class WriteSignalsHeld {
public:
    WriteSignalsHeld();
    ~WriteSignalsHeld();
    WriteSignalsHeld(WriteSignalsHeld const&) = delete;
    WriteSignalsHeld& operator=(WriteSignalsHeld const&) = delete;

private:
    sigset_t previousMask_;
    // The two signals already pending when the object was made: those are not the
    // writes', and stay pending.
    sigset_t pendingBefore_;
    // errno when the object was made, given back when no write in its scope failed.
    int errorBefore_;
};

}  // namespace orv
