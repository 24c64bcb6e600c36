// The qova run: checks the eight arguments and the folders, takes the output
// folder for itself, runs the stages in order and completes the C-alpha model
// with the backbone and side-chain programs.
#pragma once

namespace qova {

// Exit statuses of a run.
inline constexpr int kRunComplete = 0;
inline constexpr int kRunFailed = 1;        // usage, argument or stage error
inline constexpr int kOnlyCalphaModel = 2;  // the backbone could not be rebuilt
inline constexpr int kOnlyBackboneModel = 3;  // the side chains could not be built

int run_pipeline(int argc, const char* const argv[]);

}  // namespace qova
