// A client of the installed programming interface that defines, in the global namespace,
// helpers of its own under names the library uses inside (text trimming, an energy text,
// a problem title, a bin index, a table cell, a unit name). It must link against the
// library and keep its own definitions, while the library packs a structure with its own.
// Usage: own_names_client <parameter file> <input PDB file>
#include "TupexEx.h"

#include <cstdio>
#include <string>

std::string trim(std::string const& text, std::string const& characters) {
    std::size_t const first = text.find_first_not_of(characters);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}
std::string EnergyText(char const*, double) { return "client"; }
std::string ProblemTitle(std::string const&) { return "client"; }
std::string LeakReportName(std::string const&) { return "client"; }
short NearestBinIndex(double) { return -7; }
float DisulfideBondEnergy(double) { return 7.0f; }
int default_cell = 7;
char const kSpaceUnit[] = "client";

namespace {

int Quiet(char const*, ...) { return 0; }

bool OwnHelpersAnswer() {
    return trim("  packed  ", " ") == "packed" && EnergyText("%f", 0) == "client" && ProblemTitle("") == "client" &&
           LeakReportName("") == "client" && NearestBinIndex(0) == -7 && DisulfideBondEnergy(0) == 7.0f &&
           default_cell == 7 && std::string(kSpaceUnit) == "client";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Usage: %s <parameter file> <input PDB file>\n", argv[0]);
        return 2;
    }
    TUPEX::SetupConsoleOutput(reinterpret_cast<void*>(&Quiet), nullptr);
    try {
        TUPEX::IConformationalSpace* const space = TUPEX::CreateConformationalSpace(argv[1], argv[2]);
        space->LoadResidues(argv[2], true, nullptr);
        space->ComputeInteractionGraph("");
        float const energy = space->DeriveOptimum("", nullptr);
        TUPEX::DeleteConformationalSpace(space);
        std::printf("Energy: %.3f\n", energy);
    } catch (char const* text) {
        std::fprintf(stderr, "%s\n", text);
        return 1;
    }
    if (!OwnHelpersAnswer()) {
        std::fprintf(stderr, "A helper of the client was replaced by the library's\n");
        return 1;
    }
    return 0;
}
