// Disulfide bonds settled in the workspace: the bonds of a real structure, one bond per
// residue, the bonded rotamers left alone in their residues, the listing and its modes,
// and the console kept usable around the optimizer call.
#include "PackingFixture.h"

#include "CaughtErrorText.h"
#include "ConsoleCapture.h"
#include "Disulfides.h"
#include "SilentConsole.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The residue numbers of the bonds that GetSSBONDs lists in the mode, counted first.
std::set<std::pair<int, int>> Bonds(CConformationalSpace const& space, char mode) {
    unsigned short const n = space.GetSSBONDs(nullptr, nullptr, mode);
    std::vector<TUPEX::IRotamer const*> first(n + 1, nullptr);
    std::vector<TUPEX::IRotamer const*> second(n + 1, nullptr);
    EXPECT_EQ(space.GetSSBONDs(first.data(), second.data(), mode), n);
    EXPECT_EQ(first[n], nullptr);
    std::set<std::pair<int, int>> bonds;
    for (unsigned short k = 0; k < n; ++k) {
        auto const number = [](TUPEX::IRotamer const* r) {
            return static_cast<int>(static_cast<std::int16_t>((r->Owner()->ObjectId() >> 8) & 0xFFFF));
        };
        EXPECT_LT(first[k]->Owner()->ObjectId(), second[k]->Owner()->ObjectId());
        bonds.insert({number(first[k]), number(second[k])});
    }
    return bonds;
}

int ActiveRotamers(CResidue const* residue) {
    return static_cast<int>(std::count_if(residue->rotamers.begin(), residue->rotamers.end(),
                                          [](TRotamer const* r) { return r->isActive(); }));
}

TEST(DisulfideBonds, TheBondsOfARealStructure) {
    PackedStructure packed("1CRN.pdb");
    packed.Space().ComputeInteractionGraph(nullptr);
    std::set<std::pair<int, int>> const expected{{3, 40}, {4, 32}, {16, 26}};
    EXPECT_EQ(Bonds(packed.Space(), 'X'), expected);
    for (PackedStructure::Position const& p : packed.positions) {
        TRotamer* bonded = nullptr;
        for (TRotamer* const r : p.residue->rotamers)
            if (r->GetExternalBonds(nullptr) != 0) bonded = r;
        if (bonded == nullptr) continue;
        SCOPED_TRACE(p.residue->IdString());
        EXPECT_EQ(ActiveRotamers(p.residue), 1);
        EXPECT_TRUE(bonded->isActive());
        EXPECT_NE(bonded->isOptimal(), 0u);
    }

    // The optimisation keeps the bonds: the bonded rotamers are the optimal ones.
    packed.Space().DeriveOptimum(nullptr, nullptr);
    EXPECT_EQ(Bonds(packed.Space(), 'O'), expected);
    EXPECT_EQ(Bonds(packed.Space(), 'o'), expected);
    EXPECT_EQ(Bonds(packed.Space(), 'E'), expected);

    // The marks of the solution are still set: resolving again finds them fixed.
    std::string const text = CaughtErrorText([&] { packed.Space().ResolveDisulfideBonds(); });
    EXPECT_NE(text.find("Error: Rotamer has been already fixed"), std::string::npos) << text;
    EXPECT_NE(text.find("file \"Disulfides\""), std::string::npos);
}

TEST(DisulfideBonds, ACysteineBondsOnceWhenTwoPartnersFit) {
    // Cysteines 3 and 40 of the structure, and a copy of 40 at the same place under
    // another number: both pairs with 3 score well, the optimizer keeps one bond.
    PackedStructure packed("1CRN.pdb", {}, {2, 39});
    ASSERT_EQ(packed.positions.size(), 2u);
    Chemistry::Residue const* const cys40 = packed.positions[1].crystal->owner;
    TUPEX::BackboneCoords coords;
    auto const copy = [](Chemistry::Atom const* atom, double (&out)[3]) {
        out[0] = atom->position.x;
        out[1] = atom->position.y;
        out[2] = atom->position.z;
    };
    copy(cys40->backbone.N, coords.N);
    copy(cys40->backbone.CA, coords.CA);
    copy(cys40->backbone.C, coords.C);
    copy(cys40->backbone.O, coords.O);
    Chemistry::pdbData::ResidueID twin = cys40->pdbPos;
    twin.resSeq = 90;
    auto* const copyOf40 = dynamic_cast<CResidue*>(packed.Space().AddResidue(coords, twin.HashCode()));
    copyOf40->CreateDefaultRotamers(TUPEX::ResidueType(Chemistry::ResidueType(Chemistry::ResidueType::CYS, 0)), -1.0f,
                                    -1.0f);
    ASSERT_GT(copyOf40->CountRotamers(), 1);

    packed.Space().ComputeInteractionGraph(nullptr);
    std::set<std::pair<int, int>> const bonds = Bonds(packed.Space(), 'X');
    ASSERT_EQ(bonds.size(), 1u);
    EXPECT_EQ(bonds.begin()->first, 3);
    int const partner = bonds.begin()->second;
    EXPECT_TRUE(partner == 40 || partner == 90);
    CResidue const* const unbonded = partner == 40 ? copyOf40 : packed.positions[1].residue;
    EXPECT_GT(ActiveRotamers(unbonded), 1);
    EXPECT_EQ(ActiveRotamers(packed.positions[0].residue), 1);
}

// Two cysteines each given hundreds of rigid rotamers: of the pairs of their rotamers only
// the best goes to the optimizer, which settles one bond between their best-fitting rotamers
// at once (every pair of rotamers a candidate would make a problem no search finishes).
TEST(DisulfideBonds, ManyRotamersOfTwoCysteinesGiveOneBond) {
    PackedStructure packed("1CRN.pdb", {}, {2, 39});
    ASSERT_EQ(packed.positions.size(), 2u);
    for (PackedStructure::Position const& p : packed.positions) {
        for (TRotamer* const r : std::vector<TRotamer*>(p.residue->rotamers.begin(), p.residue->rotamers.end()))
            r->Erase();
        for (int k = 0; k < 360; ++k) {
            float const chi[4] = {-180.0f + static_cast<float>(k), 0.0f, 0.0f, 0.0f};
            p.residue->CreateRotamer(1.0 / 360, TUPEX::ResidueType(Chemistry::ResidueType(Chemistry::ResidueType::CYS, 0)),
                                     chi, nullptr, 0);
        }
        ASSERT_EQ(p.residue->CountRotamers(), 360);
    }
    packed.Space().ComputeInteractionGraph(nullptr);
    std::set<std::pair<int, int>> const expected{{3, 40}};
    EXPECT_EQ(Bonds(packed.Space(), 'X'), expected);
    for (PackedStructure::Position const& p : packed.positions) EXPECT_EQ(ActiveRotamers(p.residue), 1);
}

TEST(DisulfideBonds, NoCandidatesLeaveRotamersAlone) {
    PackedStructure packed("1CRN.pdb", {}, {0, 1, 2, 3});
    ConsoleCapture console;
    packed.Space().ComputeInteractionGraph(nullptr);
    EXPECT_EQ(packed.Space().GetSSBONDs(nullptr, nullptr, 'X'), 0);
    for (PackedStructure::Position const& p : packed.positions)
        for (TRotamer const* r : p.residue->rotamers) EXPECT_EQ(r->isOptimal(), 0u);
    // The disulfide search is silent but the console works again after it.
    EXPECT_NE(console.text().find("Resolving_Disulfide_Bonds"), std::string::npos);
    EXPECT_NE(console.text().find("Updating_Pairwise_Energies"), std::string::npos);
}

TEST(DisulfideBonds, ConsoleComesBackWhenTheSilencedWorkRaises) {
    ConsoleCapture console;
    orv::PrintFunction const before = orv::get_printf_ptr();
    std::string const text = CaughtErrorText([] {
        SilentConsole silence;
        EXPECT_EQ(orv::get_printf_ptr(), &orv::void_print_func);
        orv::get_printf_ptr()("muted\n");
        ORV_RAISE("Disulfides", "optimizer failed");
    });
    EXPECT_NE(text.find("optimizer failed"), std::string::npos);
    EXPECT_EQ(orv::get_printf_ptr(), before);
    orv::get_printf_ptr()("heard\n");
    EXPECT_EQ(console.text(), "heard\n");
}

TEST(DisulfideBonds, OptimizerCallbacks) {
    SSBond const bond{nullptr, nullptr, -12.5f};
    float energy = 7.0f;
    EXPECT_EQ(GetDisulfideBondEnergy(&bond, 2, &energy), 0);
    EXPECT_EQ(GetDisulfideBondEnergy(&bond, 1, nullptr), 1);
    EXPECT_EQ(energy, 7.0f);
    EXPECT_EQ(GetDisulfideBondEnergy(&bond, 0, &energy), 1);
    EXPECT_EQ(energy, 0.0f);
    EXPECT_EQ(GetDisulfideBondEnergy(&bond, 1, &energy), 1);
    EXPECT_EQ(energy, -12.5f);
    EXPECT_EQ(ss_bond_collision(nullptr, 1, 1), 10000.0f);
    EXPECT_EQ(ss_bond_collision(nullptr, 0, 1), 0.0f);
    EXPECT_EQ(ss_bond_collision(nullptr, 1, 0), 0.0f);
    EXPECT_EQ(CheckForDisulfideBondsCollision(&bond, &bond, nullptr), nullptr);
}

}  // namespace
