// Runs a piece of a test in a forked process that ends through the normal exit path,
// so that process-exit behaviour (static destructors, exit reports) can be observed.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace orv_test {

// Runs body in a child that then calls exit(0); returns what the child wrote to the
// stream `captured` (standard output by default).
inline std::string RunInChildProcess(std::function<void()> const& body, int captured = STDOUT_FILENO) {
    int channel[2];
    if (pipe(channel) != 0) ADD_FAILURE() << "pipe failed";
    std::fflush(stdout);
    pid_t const child = fork();
    if (child == 0) {
        close(channel[0]);
        dup2(channel[1], captured);
        body();
        std::exit(0);
    }
    close(channel[1]);
    std::string output;
    char chunk[512];
    for (ssize_t got; (got = read(channel[0], chunk, sizeof chunk)) > 0;) output.append(chunk, got);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return output;
}

// A fresh directory under the test temporary directory.
inline std::string MakeTempDirectory() {
    std::string pattern = ::testing::TempDir() + "orv_XXXXXX";
    char* const made = mkdtemp(pattern.data());
    if (made == nullptr) ADD_FAILURE() << "mkdtemp failed for " << pattern;
    return pattern;
}

}  // namespace orv_test
