// A plugin as a user builds it around the static library, by plain commands:
//   g++ -std=c++20 -fPIC -shared -I<prefix>/include/Tupex4 plugin.cpp -L<prefix>/lib -ltupex4 -o plugin.so
// It packs a structure through the programming interface and returns the energy of the
// solution, or NaN (with the reason on standard error) when a call fails, and tells
// whether its copy of the library has made a workspace yet.
#include "TupexEx.h"

#include <cmath>
#include <cstdio>
#include <limits>

extern "C" double PackStructure(char const* parameterFile, char const* structure) {
    TUPEX::IConformationalSpace* space = nullptr;
    try {
        space = TUPEX::CreateConformationalSpace(parameterFile, "plugin");
        TUPEX::SetupConsoleOutput(nullptr, nullptr);
        if (space->LoadResidues(structure, true, nullptr) == 0) throw "no residue was loaded";
        space->ComputeInteractionGraph("");
        double const energy = space->DeriveOptimum("", nullptr);
        TUPEX::DeleteConformationalSpace(space);
        return energy;
    } catch (char const* text) {
        std::fprintf(stderr, "plugin: %s\n", text);
        TUPEX::DeleteConformationalSpace(space);
        return std::numeric_limits<double>::quiet_NaN();
    }
}

// 1 until this copy of the library has made its first workspace, then 0.
extern "C" int MadeNoWorkspace() { return TUPEX::allow_radii_change; }
