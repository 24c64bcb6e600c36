// The base of work that runs on a POSIX thread, and the entry function such a thread
// starts in.
#pragma once

namespace orv::Threading {

class IRunnable {
public:
    virtual void run() = 0;
    // Called when `run` leaves by an exception; by default does nothing.
    virtual void OnError() {}

    // Thread entry: runs the given IRunnable; an exception leaving `run` is swallowed
    // after OnError, so work that needs its error must record it inside `run`.
    static void* thread_func(void* runnable);

protected:
    IRunnable() = default;
    IRunnable(IRunnable const&) = default;
    IRunnable& operator=(IRunnable const&) = default;
    ~IRunnable() = default;
};

}  // namespace orv::Threading
