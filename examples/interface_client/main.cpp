// A whole side-chain prediction through the Tupex4 programming interface alone: load a
// structure with its side chains fitted to rotamers, add the library rotamers, compute
// the interaction graph and the optimum, read the chosen rotamers' atoms, save the
// workspace and restore it. The library's warnings and errors are shown on standard
// error; a parameter file that the library could not read as it stands stops the client.
// A failed call is told by its result (or the error text it raises), not by the colour
// of what the library printed: some warnings of calls that succeed come in the error
// colour (a residue LoadResidues leaves out for its incomplete backbone, for one).
// Usage: interface_client <parameter file> <input PDB file> <workspace file to write>
#include "TupexEx.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

// How many warnings and errors the library has printed.
int problems = 0;

// The print function: the library prints its warnings and errors in their colours
// (orv::kWarningColor, orv::kErrorColor), which it has in force while it calls the
// function; they go to standard error, its other messages (progress, timing) nowhere.
int ProblemsOnly(char const* format, ...) {
    if (!orv::IsProblemColor(orv::Color::Current())) return 0;
    ++problems;
    std::va_list arguments;
    va_start(arguments, format);
    int const written = std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    return written;
}

// The rotamer of the last solution, or null.
TUPEX::IRotamer* Optimal(TUPEX::IResidue* residue) {
    for (unsigned short k = 0; k < residue->CountRotamers(); ++k)
        if (residue->Rotamer(k)->isOptimal() != 0) return residue->Rotamer(k);
    return nullptr;
}

std::vector<TUPEX::IResidue*> Residues(TUPEX::IConformationalSpace& space) {
    std::vector<TUPEX::IObject*> objects(space.GetObjects(static_cast<TUPEX::IObject**>(nullptr), TUPEX::RESIDUE));
    space.GetObjects(objects.data(), TUPEX::RESIDUE);
    std::vector<TUPEX::IResidue*> residues;
    for (TUPEX::IObject* object : objects) residues.push_back(space.Residue(object->ObjectId()));
    return residues;
}

struct Workspace {
    TUPEX::IConformationalSpace* space;
    ~Workspace() { TUPEX::DeleteConformationalSpace(space); }
};

int Stopped(char const* parameterFile) {
    std::fprintf(stderr, "Stopped: the parameter file %s was not taken as it stands (see the warning above)\n",
                 parameterFile);
    return 1;
}

int Predict(char const* parameterFile, char const* input, char const* workspaceFile) {
    // A parameter file that cannot be read, or that holds no parameters (a misspelt name,
    // a PDB file named by mistake), leaves the workspace on the library's built-in
    // parameters, and the library says so in a warning; a file with keys it does not know
    // gets warnings too. Either way the workspace is not what the file asks for. The
    // built-in parameters name the rotamer library in the working folder: run from a folder
    // without it, the call fails after the warning, and the warning is the reason.
    int const problemsBefore = problems;
    TUPEX::IConformationalSpace* created = nullptr;
    try {
        created = TUPEX::CreateConformationalSpace(parameterFile, input);
    } catch (char const* text) {
        if (problems == problemsBefore) throw;
        std::fprintf(stderr, "%s\n", text);
        return Stopped(parameterFile);
    }
    Workspace const packed{created};
    if (problems != problemsBefore) return Stopped(parameterFile);
    TUPEX::IConformationalSpace& space = *packed.space;
    if (space.LoadResidues(input, true, nullptr) == 0) {
        std::fprintf(stderr, "No residue of %s could be loaded (see the warning above)\n", input);
        return 1;
    }
    std::vector<TUPEX::IResidue*> const residues = Residues(space);
    for (TUPEX::IResidue* residue : residues)
        if (residue->CountRotamers() > 0)
            residue->CreateDefaultRotamers(residue->Rotamer(0)->AcidType(), -1.0f, -1.0f);

    space.ComputeInteractionGraph("");
    float const energy = space.DeriveOptimum("", nullptr);

    unsigned long atoms = 0;
    std::vector<TUPEX::AtomInfo> buffer;
    for (TUPEX::IResidue* residue : residues) {
        TUPEX::IRotamer const* const chosen = Optimal(residue);
        if (chosen == nullptr) continue;
        buffer.resize(chosen->GetAtoms(nullptr));
        atoms += chosen->GetAtoms(buffer.data());
    }

    if (!space.SaveWorkspace(workspaceFile)) {
        std::fprintf(stderr, "The workspace could not be saved to %s\n", workspaceFile);
        return 1;
    }
    Workspace const restored{TUPEX::RestoreWorkspace(workspaceFile)};
    if (restored.space == nullptr) {
        std::fprintf(stderr, "The workspace could not be restored from %s\n", workspaceFile);
        return 1;
    }
    float const restoredEnergy = restored.space->DeriveOptimum("", nullptr);

    std::printf("Residues: %zu\nAtoms of the chosen rotamers: %lu\nEnergy: %.3f\nEnergy after restoring: %.3f\n",
                residues.size(), atoms, energy, restoredEnergy);
    return restoredEnergy == energy ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "Usage: %s <parameter file> <input PDB file> <workspace file to write>\n", argv[0]);
        return 2;
    }
    // The user's locale, as a program for people sets it: the numbers the library reads
    // and writes are the same in every locale.
    std::setlocale(LC_ALL, "");
    // No stream: what the library writes to one goes to the print function too.
    TUPEX::SetupConsoleOutput(reinterpret_cast<void*>(&ProblemsOnly), nullptr);
    try {
        return Predict(argv[1], argv[2], argv[3]);
    } catch (char const* text) {
        std::fprintf(stderr, "%s\n", text);
        return 1;
    }
}
