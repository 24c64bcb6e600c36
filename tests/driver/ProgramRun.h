// Test helper: runs the built Tupex4 program in a given folder, with a time limit, and
// returns its exit status and everything it printed on both output streams.
#pragma once

#include <string>
#include <vector>

namespace driver_test {

struct ProgramRun {
    int status = -1;  // exit status, or 128 + signal number when a signal ended it
    std::string output;
    std::string errors;  // standard error, when it was read apart from the output
};

// The built program, where the build put it.
std::string Tupex4Path();

// Runs `program` (default: the built Tupex4) with the arguments in `folder`; a run
// longer than `seconds` is ended by an alarm signal. A `memory_limit` above 0 bounds the
// program's address space to that many bytes.
ProgramRun RunProgram(std::vector<std::string> const& arguments, std::string const& folder = ".",
                      std::string const& program = Tupex4Path(), unsigned seconds = 300,
                      unsigned long memory_limit = 0);

// Runs the built Tupex4 with the arguments in `folder`, its standard output read into
// `output` and its standard error apart into `errors`.
ProgramRun RunProgramSeparately(std::vector<std::string> const& arguments, std::string const& folder);

// Reads everything a started child writes into the pipe `channel` until it ends, then
// waits for it: the child's output and status.
ProgramRun CollectRun(int channel, int child);

// The text of a file; empty when it cannot be read.
std::string ReadText(std::string const& path);

bool Exists(std::string const& path);

}  // namespace driver_test
