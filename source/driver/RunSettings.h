// The settings of one Tupex4 run, all taken from the command line before anything
// else happens, and the reader that fills them.
#pragma once

#include <string>

namespace Tupex4 {

struct RunSettings {
    std::string input;        // -i: input PDB file (required)
    std::string output;       // -o: output PDB file; without it nothing is optimised
    std::string parameters;   // -p: parameter file; disables the search
    std::string sequence;     // -s: sequence file
    std::string graph;        // -g: interaction-graph file
    std::string workspace;    // -w: workspace file
    std::string frame;        // -f: static frame PDB file
    std::string symmetry;     // -%: file of symmetry operators
    std::string extra;        // -a: stored, never read
    int rounds = 1;           // -r
    bool omitHydrogens = false;  // -h
    bool capTerminals = true;    // -t switches capping off
    bool rigidRotamers = false;  // -v
    bool crystalSymmetry = false;  // -#: operators from the input's crystal records
    bool lowestPriority = false;   // -2: the run at the lowest priority (-0, the default, keeps it)

    bool SymmetryFromInput() const { return crystalSymmetry; }
    bool UsesSymmetry() const { return crystalSymmetry || !symmetry.empty(); }
};

enum class CommandLineVerdict {
    Run,
    // A value was refused; the message and the usage text are printed.
    Refused,
};

// Reads every option. Refused, with the usage text: an unknown letter or a letter missing
// its argument (both named by the option reader), an empty path, a round count that is
// not a whole number from 1 to INT_MAX, an option given twice with different values, -#
// together with -%, -2 together with -0, -f together with -w (a workspace file holds no frame atoms), and a
// word that is no option.
CommandLineVerdict ReadCommandLine(int argc, char const* const* argv, RunSettings& settings);

// Lowers the priority of the process to the lowest (nice 19) for -2. Called before any
// thread starts, so that every thread of the run inherits it. Returns the system's reason
// when it could not be lowered, empty otherwise.
std::string ApplyPriority(RunSettings const& settings);

}  // namespace Tupex4
