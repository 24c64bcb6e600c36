// A computed workspace of a real structure survives its file: the restored workspace
// finds the same solution with the same energy as the one it was saved from.
#include "PackingFixture.h"
#include "WorkspaceTestSupport.h"

#include "ConsoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<char> Bytes(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct RestoredDeleter {
    void operator()(TUPEX::IConformationalSpace* space) const { TUPEX::DeleteConformationalSpace(space); }
};

// The index of each residue's optimal rotamer, in workspace order (-1 for none).
std::vector<int> Solution(CConformationalSpace const& space) {
    std::vector<int> solution;
    for (auto const& [id, residue] : space.rMap) {
        TRotamer const* const optimal = PackedStructure::Optimal(residue);
        solution.push_back(optimal == nullptr ? -1 : optimal->index());
    }
    return solution;
}

}  // namespace

// Crambin: its three disulfide bonds are in the file with the edges and energy tables.
TEST(WorkspaceFileRoundTrip, RestoredCrambinFindsTheSameOptimum) {
    PackedStructure packed("1CRN.pdb");
    ConsoleCapture const console;
    packed.Space().ComputeInteractionGraph("");
    std::string const first = packed.folder / "crambin.ws";
    ASSERT_TRUE(packed.Space().SaveWorkspace(first.c_str()));

    std::unique_ptr<TUPEX::IConformationalSpace, RestoredDeleter> const restored(TUPEX::RestoreWorkspace(first.c_str()));
    ASSERT_NE(restored, nullptr);
    CConformationalSpace& again = *dynamic_cast<CConformationalSpace*>(restored.get());
    std::string const second = packed.folder / "again.ws";
    ASSERT_TRUE(again.SaveWorkspace(second.c_str()));
    std::vector<char> const a = Bytes(first), b = Bytes(second);
    EXPECT_EQ(a.size(), b.size());
    auto const differs = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    EXPECT_TRUE(differs.first == a.end()) << "first difference at byte " << (differs.first - a.begin()) << " of " << a.size();
    std::size_t bonded = 0;
    for (auto const& [id, residue] : again.rMap)
        for (TRotamer const* r : residue->rotamers) bonded += r->AsResidue()->bonded.size();
    EXPECT_GT(bonded, 0u);

    float const energy = packed.Space().DeriveOptimum("", nullptr);
    float const restoredEnergy = again.DeriveOptimum("", nullptr);
    EXPECT_EQ(restoredEnergy, energy);
    std::vector<int> const solution = Solution(again);
    EXPECT_EQ(solution, Solution(packed.Space()));
    EXPECT_EQ(std::count(solution.begin(), solution.end(), -1), 0);
}

// An edge that goes inactive keeps its table while an end (LYS A32) gains a rotamer, so a
// table of other dimensions than the rotamer counts is saved; it reads back, the restored
// workspace finds the saved one's optimum, and later uses of the table stay inside it.
TEST(WorkspaceFileRoundTrip, InactiveEdgeWithAnOlderTableRestores) {
    wstest::Structure const structure("1ORC.pdb");
    wstest::SpacePtr const space = wstest::MakeSpace();
    std::vector<TUPEX::IResidue*> loaded(structure.pdb.InputResIdSeq.size());
    ASSERT_GT(space->LoadResidues(wstest::StructurePath("1ORC.pdb").c_str(), false, loaded.data()), 0u);
    for (Chemistry::Residue const* const residue : structure.protein.Residues->All)
        if (TUPEX::IResidue* const r = space->Residue(residue->pdbPos.HashCode()); r != nullptr && !residue->rotamers.empty())
            r->CreateDefaultRotamers(TUPEX::ResidueType(residue->rotamers.begin()->second->type), -1.0f, -1.0f);
    auto const id = [](int number) { return Chemistry::pdbData::ResidueID('A', static_cast<std::int16_t>(number), ' ').HashCode(); };
    TUPEX::IResidue* const a16 = space->Residue(id(16));
    TUPEX::IResidue* const a32 = space->Residue(id(32));
    ASSERT_NE(a16, nullptr);
    ASSERT_NE(a32, nullptr);
    ConsoleCapture const console;
    space->ComputeInteractionGraph("");
    a16->Rotamer(1)->Select();
    TUPEX::ResRotInfo extra{};
    float chi[4], sigma[4];
    a32->Rotamer(0)->GetAngles(chi, sigma);
    TUPEX::SetRotInfo(&extra, 0.01, a32->Rotamer(0)->AcidType(), chi, sigma, a32->Rotamer(0)->Class());
    ASSERT_NE(a32->CreateRotamer(extra), nullptr);
    space->ComputeInteractionGraph("");
    float const energy = space->DeriveOptimum("", nullptr);
    EView const* const older = dynamic_cast<CResidue*>(a32)->FindInteractionEdge(dynamic_cast<CResidue*>(a16));
    ASSERT_TRUE(older != nullptr && !older->active);
    InteractionTable const& table = *older->e_tab;
    ASSERT_NE(older->isTransposed ? table.dim2 : table.dim1, a32->CountRotamers());
    ScratchFolder const folder;
    std::string const path = folder / "1ORC.ws";
    ASSERT_TRUE(space->SaveWorkspace(path.c_str()));

    std::unique_ptr<TUPEX::IConformationalSpace, RestoredDeleter> const restored(TUPEX::RestoreWorkspace(path.c_str()));
    ASSERT_NE(restored, nullptr) << console.text();
    EXPECT_EQ(restored->DeriveOptimum("", nullptr), energy);
    EXPECT_EQ(Solution(*dynamic_cast<CConformationalSpace*>(restored.get())), Solution(*space));
    // Clearing the pair energies of every LYS rotamer skips the added one's missing line.
    EXPECT_TRUE(restored->ReconfigureRotamers(Chemistry::ResidueType::LYS, -1.0, 0.4321));
}
