#include "OutsidePrograms.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace qova {

namespace {

constexpr int kForwardedSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The program qova waits for, 0 when none runs.
volatile sig_atomic_t running_child = 0;

// Passes the signal on to the running program, waits for it to end and then ends
// qova by the same signal, as it would have ended without the handler.
extern "C" void forward_and_end(int signal)
{
    const pid_t child = running_child;
    if (child > 0) {
        kill(child, signal);
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    std::signal(signal, SIG_DFL);
    raise(signal);
}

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
            if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
                sigaction(signal, &action, nullptr);
        }
        return true;
    }();
    (void)installed;
}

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

class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    void redirect(const Redirection& io)
    {
        if (!io.input.empty())
            posix_spawn_file_actions_addopen(&actions_, 0, io.input.c_str(), O_RDONLY, 0);
        if (!io.output.empty()) {
            const int mode = O_WRONLY | O_CREAT | (io.append_output ? O_APPEND : O_TRUNC);
            posix_spawn_file_actions_addopen(&actions_, 1, io.output.c_str(), mode, 0644);
        }
    }
    void change_folder(const std::string& folder)
    {
        if (!folder.empty())
            posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str());
    }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// The program starts with qova's signal mask of before the blocking.
class SpawnAttributes {
public:
    explicit SpawnAttributes(const sigset_t& mask)
    {
        posix_spawnattr_init(&attributes_);
        posix_spawnattr_setsigmask(&attributes_, &mask);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

}  // namespace

int run_program(const std::vector<std::string>& argv, const Redirection& io, const std::string& working_dir)
{
    if (argv.empty())
        return kCannotStart;
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    install_forwarding();
    SpawnActions actions;
    actions.redirect(io);
    actions.change_folder(working_dir);
    std::cout.flush();  // the child shares standard output
    pid_t child = 0;
    {
        const ForwardedSignalsBlocked blocked;
        const SpawnAttributes attributes(blocked.previous());
        if (posix_spawn(&child, args[0], actions.get(), attributes.get(), args.data(), environ) != 0)
            return kCannotStart;
        running_child = child;
    }

    int status = 0;
    int waited = 0;
    while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    running_child = 0;
    if (waited < 0)
        return kCannotStart;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return kCannotStart;
}

}  // namespace qova
