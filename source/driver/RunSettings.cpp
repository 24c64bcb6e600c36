#include "RunSettings.h"

#include "CmnDef.h"
#include "OptionReader.h"
#include "Usage.h"

#include "NumberText.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/resource.h>
#include <map>
#include <string>
#include <string_view>

namespace Tupex4 {

namespace {

// A decimal whole number ("010" is ten; "0x10" is no number); false for anything else,
// and for counts below 1 (no round leaves no model) or that do not fit.
bool ReadRoundCount(char const* text, int& rounds) {
    if (text == nullptr) return false;
    auto const reading = orv::Numbers::ReadInteger(text, 1, INT_MAX);
    if (!reading) return false;
    rounds = static_cast<int>(reading.value);
    return true;
}

// A whole number above the largest count, which is refused for its size, not its form.
bool TooLarge(char const* text) {
    if (text == nullptr) return false;
    std::string_view const number(text);
    std::size_t const first = number.find_first_not_of(" \t\r\n");
    bool const out_of_range = orv::Numbers::ReadInteger(number, 1, INT_MAX).error.find("out of range") != std::string::npos;
    return out_of_range && first != std::string_view::npos && number[first] != '-' &&
           !orv::Numbers::ReadInteger(number, 0, 0);
}

// The options whose argument is a path the run reads or writes (an empty -i is a missing
// input, which the driver reports itself).
bool TakesPath(int letter) {
    switch (letter) {
    case 'o':
    case 'p':
    case 's':
    case 'f':
    case 'g':
    case 'w':
    case '%': return true;
    default: return false;
    }
}

// An argument as a message shows it: control bytes as '?', cut after 40 characters.
std::string Shown(std::string_view text) {
    std::string shown(text.substr(0, 40));
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7F) c = '?';
    if (text.size() > 40) shown += "...";
    return shown;
}

void Refuse(char const* format, char const* text) {
    {
        orv::Color::Scope colour(159);
        orv::get_printf_ptr()(format, text);
    }
    PrintUsage();
}

}  // namespace

CommandLineVerdict ReadCommandLine(int argc, char const* const* argv, RunSettings& settings) {
    orv::Utilities::OptionReader options(argc, argv, "i:o:p:s:f:g:w:%:#r:vhta:d:02q");
    // The value each option was first given: the run takes one of each, and a second,
    // different one would silently replace the first.
    std::map<int, std::string> given;
    bool normal_priority = false;
    while (options.ReadNext()) {
        char const* argument = options.opt_argument;
        if (argument != nullptr && (TakesPath(options.opt_symbol) || options.opt_symbol == 'i' || options.opt_symbol == 'r')) {
            auto const [first, added] = given.emplace(options.opt_symbol, argument);
            if (!added && first->second != argument) {
                char const letter[2] = {static_cast<char>(options.opt_symbol), '\0'};
                std::string const text = std::string("\nThe option -") + letter + " is given twice, with \"" +
                                         Shown(first->second) + "\" and \"" + Shown(argument) +
                                         "\": the run takes one value\n";
                Refuse("%s", text.c_str());
                return CommandLineVerdict::Refused;
            }
        }
        switch (options.opt_symbol) {
        case 'i': settings.input = argument; break;
        case 'o': settings.output = argument; break;
        case 'p': settings.parameters = argument; break;
        case 's': settings.sequence = argument; break;
        case 'f': settings.frame = argument; break;
        case 'g': settings.graph = argument; break;
        case 'w': settings.workspace = argument; break;
        case '%': settings.symmetry = argument; break;
        case '#': settings.crystalSymmetry = true; break;
        case 'a': settings.extra = argument; break;
        case 'r':
            if (!ReadRoundCount(argument, settings.rounds)) {
                std::string const shown = Shown(argument != nullptr ? argument : "");
                if (TooLarge(argument))
                    Refuse("\nThe number of optimisation rounds must be at most 2147483647, not \"%s\"\n", shown.c_str());
                else
                    Refuse("\nThe number of optimisation rounds must be a whole number of 1 or more, not \"%s\"\n",
                           shown.c_str());
                return CommandLineVerdict::Refused;
            }
            break;
        case 'v': settings.rigidRotamers = true; break;
        case 'h': settings.omitHydrogens = true; break;
        case 't': settings.capTerminals = false; break;
        case '2': settings.lowestPriority = true; break;
        case '0': normal_priority = true; break;
        case 'd':
        case 'q': break;
        default:
            // The reader has named the letter; a run that skipped it would not be the
            // run that was asked for.
            PrintUsage();
            return CommandLineVerdict::Refused;
        }
        if (TakesPath(options.opt_symbol) && argument != nullptr && *argument == '\0') {
            char const letter[2] = {static_cast<char>(options.opt_symbol), '\0'};
            Refuse("\nThe path given with -%s is empty\n", letter);
            return CommandLineVerdict::Refused;
        }
    }
    if (settings.crystalSymmetry && !settings.symmetry.empty()) {
        Refuse("%s", "\nThe options -# (symmetry operators from the input's crystal records) and -% (a file of "
                     "symmetry operators) exclude each other\n");
        return CommandLineVerdict::Refused;
    }
    if (settings.lowestPriority && normal_priority) {
        Refuse("%s", "\nThe options -2 (the lowest priority) and -0 (the normal priority) exclude each other\n");
        return CommandLineVerdict::Refused;
    }
    // Known from the command line, so refused before the work rather than after it.
    if (!settings.frame.empty() && !settings.workspace.empty()) {
        Refuse("%s", "\nThe options -f (a static frame) and -w (a workspace file) exclude each other: a workspace "
                     "file cannot hold the atoms of a static frame\n");
        return CommandLineVerdict::Refused;
    }
    // Reading stops at the first word that is no option (or after "--"); the program
    // takes no other words, and one left over is most often a path meant for an option.
    if (options.opt_index < argc) {
        Refuse("\n\"%s\" is not an option: every path follows the option letter it belongs to\n",
               argv[options.opt_index]);
        return CommandLineVerdict::Refused;
    }
    return CommandLineVerdict::Run;
}

std::string ApplyPriority(RunSettings const& settings) {
    if (!settings.lowestPriority) return {};
    // On Linux the value belongs to the calling thread; threads started later inherit it.
    if (setpriority(PRIO_PROCESS, 0, 19) != 0) return std::strerror(errno);
    return {};
}

}  // namespace Tupex4
