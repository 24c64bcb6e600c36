// A computed workspace of a real structure survives its file: the restored workspace
// finds the same solution with the same energy as the one it was saved from.
#include "PackingFixture.h"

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
