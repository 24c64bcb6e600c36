// A computed workspace of a real structure survives its file: the restored workspace
// finds the same solution with the same energy as the one it was saved from.
#include "PackingFixture.h"
#include "WorkspaceTestSupport.h"

#include "ConsoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

namespace {

// The restored workspace's optimum energy and rotamers, or the reason they could not be
// had: the text of a refused image (printed by the restore) or of a failing optimisation.
struct Outcome {
    bool restored = false;
    float energy = 0;
    std::vector<int> solution;
    std::string text;
};

Outcome RestoreAndOptimise(std::vector<char> const& image) {
    Outcome outcome;
    ConsoleCapture const console;
    std::unique_ptr<CConformationalSpace> const space(
        CConformationalSpace::Restore(image.data(), image.data() + image.size(), "crambin.ws"));
    outcome.text = console.text();
    if (space == nullptr) return outcome;
    outcome.restored = true;
    try {
        outcome.energy = space->DeriveOptimum("", nullptr);
        outcome.solution = Solution(*space);
    } catch (char const* text) {
        outcome.text = text;
        outcome.energy = std::nanf("");
    }
    return outcome;
}

}  // namespace

// Crambin's computed workspace as saved, with one byte changed at 2,000 offsets spread
// evenly over the whole file and at each byte of its checksum trailer (one bit or all
// eight, by offset): each file is refused at the restore, with the reason and no internal
// check's text, or restores to the very optimum of the sound file, energy and rotamers.
// Bytes after the end, the file twice over and a cut file are refused.
TEST(WorkspaceFileRoundTrip, DamagedCrambinIsRefusedOrFindsTheSameOptimum) {
    PackedStructure packed("1CRN.pdb");
    // No library: a restore then only warns, and reads no library file.
    packed.Space().cfg.FilePath = packed.folder / "none.bin";
    std::vector<char> sound;
    {
        ConsoleCapture const console;
        packed.Space().ComputeInteractionGraph("");
        std::string const path = packed.folder / "crambin.ws";
        ASSERT_TRUE(packed.Space().SaveWorkspace(path.c_str()));
        sound = Bytes(path);
    }
    Outcome const saved = RestoreAndOptimise(sound);
    ASSERT_TRUE(saved.restored) << saved.text;
    ASSERT_TRUE(std::isfinite(saved.energy)) << saved.text;
    // A refusal names its reason after the report.
    std::string const refused = "\nFailed to load workspace from crambin.ws\n";
    auto const reasoned = [&refused](std::string const& text) {
        std::size_t const at = text.find(refused);
        return at != std::string::npos && text.size() > at + refused.size() + 1 &&
               text.find("Assertion of") == std::string::npos;
    };

    std::vector<std::size_t> offsets;
    for (std::size_t k = 0; k < 2000; ++k) offsets.push_back(k * sound.size() / 2000);
    for (std::size_t k = 1; k <= 20; ++k) offsets.push_back(sound.size() - k);
    std::vector<char> damaged = sound;
    for (std::size_t k = 0; k < offsets.size(); ++k) {
        std::size_t const at = offsets[k];
        SCOPED_TRACE(testing::Message() << "byte " << at);
        char const mask = static_cast<char>(k % 9 == 8 ? 0xFF : 1 << (k % 8));
        damaged[at] = static_cast<char>(damaged[at] ^ mask);
        Outcome const outcome = RestoreAndOptimise(damaged);
        damaged[at] = sound[at];
        if (!outcome.restored) {
            EXPECT_TRUE(reasoned(outcome.text)) << outcome.text;
            continue;
        }
        EXPECT_EQ(outcome.energy, saved.energy) << outcome.text;
        EXPECT_EQ(outcome.solution, saved.solution);
    }

    std::vector<char> twice = sound;
    twice.insert(twice.end(), sound.begin(), sound.end());
    std::vector<char> longer = sound;
    longer.push_back('\0');
    for (std::vector<char> const& image :
         {longer, twice, std::vector<char>(sound.begin(), sound.end() - 1),
          std::vector<char>(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(sound.size() / 2))}) {
        Outcome const outcome = RestoreAndOptimise(image);
        EXPECT_FALSE(outcome.restored);
        EXPECT_TRUE(reasoned(outcome.text)) << outcome.text;
    }
}
