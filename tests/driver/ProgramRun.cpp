#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace driver_test {

std::string Tupex4Path() { return TUPEX_BINARY_DIR "/Tupex4"; }

ProgramRun RunProgram(std::vector<std::string> const& arguments, std::string const& folder, std::string const& program,
                      unsigned seconds, unsigned long memory_limit) {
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
        alarm(seconds);
        if (memory_limit > 0) {
            rlimit const limit{memory_limit, memory_limit};
            setrlimit(RLIMIT_AS, &limit);
        }
        execv(program.c_str(), argv.data());
        _exit(126);
    }
    close(channel[1]);
    return CollectRun(channel[0], child);
}

ProgramRun CollectRun(int channel, int child) {
    ProgramRun run;
    char chunk[4096];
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
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

}  // namespace driver_test
