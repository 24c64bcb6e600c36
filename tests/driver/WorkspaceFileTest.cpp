// A workspace saved after its interaction graph is computed restores to one that finds
// the same solution with the same energy.
#include "InputLoading.h"
#include "ResidueBackbones.h"
#include "ModelText.h"
#include "OutputModel.h"
#include "ProgramRun.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

namespace {

using namespace driver_test;

// Gives one entry per residue, in the order the space walks them: the index of the rotamer flagged
// optimal, or -1 if none is. With flags false, true, false the entry is 1. The flags are read as
// they stand, so DeriveOptimum has to run first.
std::vector<int> OptimalIndices(TUPEX::IConformationalSpace const* space) {
    std::vector<int> indices;
    for (TUPEX::IResidue const* residue = space->TheFirstResidue(); residue != nullptr; residue = residue->Next(true)) {
        int optimal = -1;
        for (unsigned short i = 0; i < residue->CountRotamers(); ++i)
            if (residue->Rotamer(i)->isOptimal()) optimal = i;
        indices.push_back(optimal);
    }
    return indices;
}

// Goes through a file because WriteModel prints to a FILE*. The file is closed before it is read
// back, since buffered text might otherwise be missing from the result.
std::string Model(TUPEX::IConformationalSpace const* space, Chemistry::pdbData const& input,
                  Chemistry::Protein const& protein, std::string const& path) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    Tupex4::WriteModel(file, space, input, protein, false);
    std::fclose(file);
    return ReadText(path);
}

TEST(SavedWorkspace, ARestoredWorkspaceGivesTheSameSolutionAndEnergy) {
    ScratchFolder folder;
    std::string const structure = DevStructure("1CRN.pdb");
    Chemistry::pdbData input(structure.c_str());
    Chemistry::Protein protein;
    protein.Add(input, nullptr);
    TUPEX::IConformationalSpace* space = TUPEX::CreateConformationalSpace(TUPEX_BINARY_DIR "/Tupex4.ini", "1CRN.pdb");
    ASSERT_NE(space, nullptr);
    residue_backbones::AddResidueBackbones(protein, space, true);
    Tupex4::CreateDefaultRotamers(protein, space, TUPEX_BINARY_DIR "/bbDepRotLib.bin");
    space->ComputeInteractionGraph("");
    // Saved before DeriveOptimum is called, so the restored space has to find the solution itself
    // rather than hand back one found earlier.
    std::string const saved = folder / "space.bin";
    ASSERT_TRUE(space->SaveWorkspace(saved.c_str()));
    float const energy = space->DeriveOptimum(nullptr, nullptr);
    std::vector<int> const solution = OptimalIndices(space);
    std::string const model = Model(space, input, protein, folder / "first.pdb");
    // The first space is gone before the restore, so its energy, indices and model text are kept
    // as copies. The input and protein live on, as the second model is written from them too.
    TUPEX::DeleteConformationalSpace(space);

    TUPEX::IConformationalSpace* restored = TUPEX::RestoreWorkspace(saved.c_str());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->CountObjects(TUPEX::RESIDUE), 46u);
    // Compared exactly, with no tolerance. This call also has to precede the two checks below,
    // which read the solution it derives.
    EXPECT_EQ(restored->DeriveOptimum(nullptr, nullptr), energy);
    EXPECT_EQ(OptimalIndices(restored), solution);
    EXPECT_EQ(Model(restored, input, protein, folder / "second.pdb"), model);
    TUPEX::DeleteConformationalSpace(restored);
}

TEST(SavedWorkspace, TheProgramSavesItWithoutOptimising) {
    ScratchFolder folder;
    // The workspace name is relative, and the restore below looks for it in the scratch folder.
    auto const run = RunProgram({"-i", DevStructure("1CRN.pdb"), "-w", "space.bin"}, folder / "");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("<Timing tag = \"Saving_Workspace\""), std::string::npos);
    EXPECT_EQ(run.output.find("Deriving_Optimum"), std::string::npos);
    TUPEX::IConformationalSpace* restored = TUPEX::RestoreWorkspace((folder / "space.bin").c_str());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->CountObjects(TUPEX::RESIDUE), 46u);
    TUPEX::DeleteConformationalSpace(restored);
}

}  // namespace
