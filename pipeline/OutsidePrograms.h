// Starting the outside programs of the pipeline (TMscore, PULCHRA, Tupex4)
// without a shell: the program and its arguments are passed as a vector, and
// standard input and output can be redirected to files as "<", ">" and ">>" do.
#pragma once

#include <string>
#include <vector>

namespace qova {

struct Redirection {
    std::string input;         // standard input from this file when not empty
    std::string output;        // standard output to this file when not empty
    bool append_output = false;
};

// Runs argv[0] with the arguments and waits for it. Returns its exit status;
// a program that cannot be started (or a redirection that cannot be opened)
// gives 127, a program ended by a signal 128 plus the signal number.
int run_program(const std::vector<std::string>& argv, const Redirection& io = {});

}  // namespace qova
