#include "OutsidePrograms.h"

#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace qova {

namespace {

constexpr int kCannotStart = 127;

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
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

}  // namespace

int run_program(const std::vector<std::string>& argv, const Redirection& io)
{
    if (argv.empty())
        return kCannotStart;
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    SpawnActions actions;
    actions.redirect(io);
    std::cout.flush();  // the child shares standard output
    pid_t child = 0;
    if (posix_spawn(&child, args[0], actions.get(), nullptr, args.data(), environ) != 0)
        return kCannotStart;

    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return kCannotStart;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return kCannotStart;
}

}  // namespace qova
