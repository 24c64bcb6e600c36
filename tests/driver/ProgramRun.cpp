/*
 * Starts a program as a child process in a chosen folder and gathers what it prints and how it
 * ended, and offers small file checks for the tests. Both runners build the argument array, fork,
 * redirect the child's streams into pipes and replace the child by the program. RunProgram joins
 * the two streams in one pipe and leaves reading and waiting to CollectRun, which also serves
 * callers that fork for themselves; RunProgramSeparately polls two pipes itself.
 */
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace driver_test {

std::string Tupex4Path() { return TUPEX4_PROGRAM; }

ProgramRun RunProgram(std::vector<std::string> const& arguments, std::string const& folder, std::string const& program,
                      unsigned seconds, unsigned long memory_limit) {
    // The pointers borrow the strings' own storage and are gathered before the fork, so the child
    // allocates nothing: tests call this from several threads, and a forked child could find the
    // heap locked.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (std::string const& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int channel[2];
    if (pipe(channel) != 0) ADD_FAILURE() << "pipe failed";
    pid_t const child = fork();
    if (child == 0) {
        close(channel[0]);
        dup2(channel[1], STDOUT_FILENO);
        dup2(channel[1], STDERR_FILENO);
        if (chdir(folder.c_str()) != 0) _exit(125);
        // A pending alarm survives execv, so it still counts in the program; on Linux SIGALRM is
        // 14, which gives status 142.
        alarm(seconds);
        if (memory_limit > 0) {
            rlimit const limit{memory_limit, memory_limit};
            setrlimit(RLIMIT_AS, &limit);
        }
        execv(program.c_str(), argv.data());
        _exit(126);
    }
    // While the parent held a write end, the read in CollectRun would never meet the end of the
    // output.
    close(channel[1]);
    return CollectRun(channel[0], child);
}

ProgramRun RunProgramSeparately(std::vector<std::string> const& arguments, std::string const& folder) {
    std::string const program = Tupex4Path();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (std::string const& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int output[2];
    int errors[2];
    if (pipe(output) != 0 || pipe(errors) != 0) ADD_FAILURE() << "pipe failed";
    pid_t const child = fork();
    if (child == 0) {
        close(output[0]);
        close(errors[0]);
        dup2(output[1], STDOUT_FILENO);
        dup2(errors[1], STDERR_FILENO);
        if (chdir(folder.c_str()) != 0) _exit(125);
        alarm(300);
        execv(program.c_str(), argv.data());
        _exit(126);
    }
    close(output[1]);
    close(errors[1]);
    ProgramRun run;
    // Waiting on both pipes at once keeps the child from blocking on a full one while the parent
    // reads the other.
    pollfd channels[2] = {{output[0], POLLIN, 0}, {errors[0], POLLIN, 0}};
    std::string* texts[2] = {&run.output, &run.errors};
    char chunk[4096];
    for (int open_channels = 2; open_channels > 0 && poll(channels, 2, -1) >= 0;) {
        for (int k = 0; k < 2; ++k) {
            if (channels[k].fd < 0 || channels[k].revents == 0) continue;
            ssize_t const got = read(channels[k].fd, chunk, sizeof chunk);
            if (got > 0) {
                texts[k]->append(chunk, static_cast<std::size_t>(got));
            } else {
                close(channels[k].fd);
                // poll skips a negative descriptor, so a finished channel no longer wakes the
                // loop.
                channels[k].fd = -1;
                --open_channels;
            }
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

ProgramRun CollectRun(int channel, int child) {
    ProgramRun run;
    char chunk[4096];
    // Draining comes before waitpid, since a child with more output than the pipe holds could not
    // end. A read error also stops the loop, as on a terminal whose last user has closed it.
    for (ssize_t got; (got = read(channel, chunk, sizeof chunk)) > 0;) run.output.append(chunk, got);
    close(channel);
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

std::string ReadText(std::string const& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

bool Exists(std::string const& path) {
    // stat follows links, so a dangling link counts as absent.
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

}  // namespace driver_test
