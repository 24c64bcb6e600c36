// A whole side-chain prediction through the Tupex4 programming interface alone: load a
// structure with its side chains fitted to rotamers, add the library rotamers, compute
// the interaction graph and the optimum, read the chosen rotamers' atoms, save the
// workspace and restore it.
// Usage: interface_client <parameter file> <input PDB file> <workspace file to write>
#include "TupexEx.h"

#include <clocale>
#include <cstdio>
#include <vector>

namespace {

int Quiet(char const*, ...) { return 0; }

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

int Predict(char const* parameterFile, char const* input, char const* workspaceFile) {
    Workspace const packed{TUPEX::CreateConformationalSpace(parameterFile, input)};
    TUPEX::IConformationalSpace& space = *packed.space;
    space.LoadResidues(input, true, nullptr);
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
    // The workspace's own messages go nowhere: a print function that prints nothing and
    // no stream.
    TUPEX::SetupConsoleOutput(reinterpret_cast<void*>(&Quiet), nullptr);
    try {
        return Predict(argv[1], argv[2], argv[3]);
    } catch (char const* text) {
        std::fprintf(stderr, "%s\n", text);
        return 1;
    }
}
