#include "ConsoleCapture.h"
#include "HBond.h"
#include "WorkspaceTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace wstest;

// Differs from the shipped parameters only in the hydrogen-bond window.
std::string const kWideHydrogenBonds = "[HydrogenBonds]\nOptDistance = 3.0\nOptDistVar = 1.2\nMax_H_angle = 60\n";

void Load(TUPEX::IConformationalSpace& space) {
    space.LoadResidues(StructurePath("1CRN.pdb").c_str(), true, nullptr);
    for (auto const& [id, residue] : static_cast<CConformationalSpace&>(space).rMap)
        if (residue->CountRotamers() > 0)
            residue->CreateDefaultRotamers(residue->Rotamer(0)->AcidType(), -1.0f, -1.0f);
}

float Solve(TUPEX::IConformationalSpace& space) {
    space.ComputeInteractionGraph("");
    return space.DeriveOptimum("", nullptr);
}

float SolveAlone(std::string const& extra) {
    SpacePtr space = MakeSpace(extra);
    Load(*space);
    return Solve(*space);
}

}  // namespace

// Each workspace computes with its own hydrogen-bond criterion (and the interaction radii
// that follow it), whichever workspace was created, restored or used last.
TEST(SeparateWorkspaces, EachFollowsItsOwnParameterFile) {
    ConsoleCapture console;
    float const alone = SolveAlone("");
    float const wide = SolveAlone(kWideHydrogenBonds);
    ASSERT_NE(alone, wide);

    SpacePtr a = MakeSpace();
    SpacePtr b = MakeSpace(kWideHydrogenBonds);
    Load(*a);
    Load(*b);
    a->ComputeInteractionGraph("");
    b->ComputeInteractionGraph("");
    EXPECT_EQ(a->DeriveOptimum("", nullptr), alone);
    EXPECT_EQ(b->DeriveOptimum("", nullptr), wide);

    ScratchFolder folder;
    std::string const saved = folder / "a.workspace";
    ASSERT_TRUE(a->SaveWorkspace(saved.c_str()));
    SpacePtr c = MakeSpace(kWideHydrogenBonds);
    SpacePtr restored(static_cast<CConformationalSpace*>(TUPEX::RestoreWorkspace(saved.c_str())));
    ASSERT_NE(restored, nullptr);
    Load(*c);
    EXPECT_EQ(Solve(*c), wide);
    EXPECT_EQ(restored->DeriveOptimum("", nullptr), alone);
    EXPECT_EQ(Chemistry::CurrentHBondCriterion().dc[2], static_cast<float>(restored->cfg.OptDistance));
}

// Threads with a workspace each get the energies of a lone thread, and the print function
// installed before them is still the one in force afterwards: the disulfide step's muting
// of the console no longer interleaves between threads.
TEST(SeparateWorkspaces, ThreadsKeepResultsAndConsole) {
    ConsoleCapture console;
    orv::PrintFunction const installed = orv::get_printf_ptr();
    float const alone = SolveAlone("");
    float const wide = SolveAlone(kWideHydrogenBonds);
    constexpr int kThreads = 4;
    std::vector<float> energies(kThreads, 0.0f);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&energies, t] { energies[t] = SolveAlone(t % 2 == 0 ? "" : kWideHydrogenBonds); });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(energies[t], t % 2 == 0 ? alone : wide) << "thread " << t;
    EXPECT_EQ(orv::get_printf_ptr(), installed);
}
