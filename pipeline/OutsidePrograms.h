// Starting the outside programs of the pipeline (R, calRW, TMscore, PULCHRA, Tupex4)
// without a shell: the program and its arguments are passed as a vector, and
// standard input and output can be redirected to files as "<", ">" and ">>" do.
// While a program runs, a SIGTERM, SIGINT or SIGHUP sent to qova is passed on to it;
// qova waits for it to end and then ends by the same signal, so that no program
// started by a run outlives it.
#pragma once

#include <string>
#include <vector>

namespace qova {

struct Redirection {
    std::string input;         // standard input from this file when not empty
    std::string output;        // standard output to this file when not empty
    bool append_output = false;
};

// The status of a program that could not be started.
inline constexpr int kCannotStart = 127;

// Runs argv[0] with the arguments and waits for it; it starts in `working_dir`
// when that is not empty. Returns its exit status; a program that cannot be started
// (or a redirection or working folder that cannot be opened) gives kCannotStart, a program
// ended by a signal 128 plus the signal number.
int run_program(const std::vector<std::string>& argv, const Redirection& io = {},
                const std::string& working_dir = {});

}  // namespace qova
