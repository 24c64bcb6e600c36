// What the installed test clients share: a holder that deletes its workspace, a print
// function that collects the library's messages (from any thread) for the rows to read,
// and a way to run a row in a child process.
#pragma once

#include "TupexEx.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>

namespace installed_client {

struct Workspace {
    TUPEX::IConformationalSpace* space;
    explicit Workspace(TUPEX::IConformationalSpace* created) : space(created) {}
    Workspace(Workspace const&) = delete;
    Workspace& operator=(Workspace const&) = delete;
    ~Workspace() { TUPEX::DeleteConformationalSpace(space); }
};

inline std::mutex printing;
inline std::string printed;  // what Collect received since it was last cleared

inline int Collect(char const* format, ...) {
    char buffer[4096];
    va_list arguments;
    va_start(arguments, format);
    int const n = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    std::lock_guard const lock(printing);
    printed += buffer;
    return n;
}

// Runs the row in a child process; the row passes when the child ends by itself with
// status 0 within `seconds`. A child left waiting (a lock held by a thread that does not
// exist in it) is ended by its alarm, and a signal that ends it fails the row, naming the
// signal; a failed row shows what Collect received.
inline bool InChild(unsigned seconds, std::function<bool()> const& row) {
    std::fflush(stdout);
    pid_t const child = fork();
    if (child == 0) {
        alarm(seconds);
        bool ok = false;
        try {
            ok = row();
        } catch (char const* text) {
            std::fprintf(stderr, "%s\n", text);
        }
        if (!ok) std::fprintf(stderr, "  printed:%s\n", printed.c_str());
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    if (child <= 0 || waitpid(child, &status, 0) != child) return false;
    if (WIFSIGNALED(status)) std::printf("  the child was ended by signal %d (%s)\n", WTERMSIG(status), strsignal(WTERMSIG(status)));
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace installed_client
