// What the installed test clients share: a holder that deletes its workspace, and a print
// function that collects the library's messages (from any thread) for the rows to read.
#pragma once

#include "TupexEx.h"

#include <cstdarg>
#include <cstdio>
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

}  // namespace installed_client
