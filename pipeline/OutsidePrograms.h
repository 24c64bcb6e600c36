// Starting the outside programs of the pipeline (R, calRW, TMscore, PULCHRA, Tupex4)
// without a shell: the program and its arguments are passed as a vector, and
// standard input and output can be redirected to files as "<", ">" and ">>" do, or
// the output kept in memory. What a program writes to standard error is kept in
// memory too, so that a failure can be reported with the end of it.
// No program outlives qova: each one is ended by the system as soon as qova ends,
// however qova ends (SIGKILL included), and while it runs it holds the output
// folder's lock with qova (see OutputLock.h), so that no second run starts there
// before it is gone. A SIGTERM, SIGINT or SIGHUP sent to qova is passed on to the
// running program, which is continued should it be stopped; qova waits for it to end
// and then ends by the same signal. One that qova was started ignoring stays ignored, for
// qova and its programs alike: they then run in a process group of their own, out of
// reach of a signal sent to qova's group.
#pragma once

#include <string>
#include <vector>

namespace qova {

struct Redirection {
    std::string input;         // standard input from this file when not empty
    std::string output;        // standard output to this file when not empty
    bool append_output = false;
    bool capture_output = false;  // standard output kept in ProgramResult::output instead
};

// Standard output and error are qova's log, not its product: a reader of the log that
// goes away (`| head`) must not end the run, nor a program that writes into the log.
// A file-size limit makes the write that passes it fail ("File too large"), so that the
// run stops naming the file instead of being killed with the file half written; the
// programs qova starts get that signal's earlier disposition back. Called first thing.
void ignore_log_and_size_signals();
// SIGTERM, SIGINT and SIGHUP end the run as they would have without a handler, after
// passing the signal on to the program qova waits for and removing the temporary file
// of a write under way. Called at the start of the run.
void pass_on_ending_signals();

// The status of a program that could not be started.
inline constexpr int kCannotStart = 127;

struct ProgramResult {
    bool started = false;  // the program itself ran (its status may still be kCannotStart)
    int status = kCannotStart;
    int signal = 0;      // the signal that ended it, 0 when it exited
    bool captured = false;  // standard output was kept in `output`, not written to the log or a file
    std::string output;     // standard output, when it was captured
    std::string errors;  // the last lines of its error output (or why it could not start), on one line
};

// Runs argv[0] with the arguments and waits for it; it starts in `working_dir`
// when that is not empty, with qova's environment in which the "NAME=value" entries of
// `environment` stand in place of those of the same names. Its status is its exit status; a program that cannot be
// started (or a redirection or working folder that cannot be opened) gives
// kCannotStart, a program ended by a signal 128 plus the signal number. When qova
// itself lacks what starting it takes (descriptors, memory, processes), the run stops
// (RunStopped) naming the program and the reason.
ProgramResult run_outside_program(const std::vector<std::string>& argv, const Redirection& io = {},
                                  const std::string& working_dir = {},
                                  const std::vector<std::string>& environment = {});

// The status alone.
int run_program(const std::vector<std::string>& argv, const Redirection& io = {},
                const std::string& working_dir = {});

// One line naming the program and what went wrong: that it cannot be run, or its
// status and the end of its error output.
std::string program_failure(const std::string& program, const ProgramResult& result);

// One line for a program that ended with status 0 but whose output lacks what the run
// takes from it: the program, what is missing (as "it printed no energy") and what it
// printed last, on standard output and on its error output.
std::string unusable_output(const std::string& program, const ProgramResult& result, const std::string& missing);

// The result of a program that ended with status 0; otherwise the run stops
// (RunStopped) with `context` followed by program_failure().
ProgramResult run_required_program(const std::string& context, const std::vector<std::string>& argv,
                                   const Redirection& io = {}, const std::string& working_dir = {},
                                   const std::vector<std::string>& environment = {});

// The last lines of a program's error output as one line of at most a few hundred
// printable characters: a Fortran runtime's backtrace after its message is left
// out, lines are joined by " / ", control characters and bytes beyond ASCII become
// blanks and "?".
std::string error_output_end(const std::string& errors);

}  // namespace qova
