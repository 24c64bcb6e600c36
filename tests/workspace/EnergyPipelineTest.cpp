// The energy pipeline and the optimisation on real structures: one optimal rotamer per
// residue whose energies add up to the optimum, incremental reruns that compute nothing,
// refinement rounds, frames added late, crystal images and the prediction's accuracy.
#include "PackingFixture.h"

#include "CaughtErrorText.h"
#include "CommaLocale.h"
#include "ConsoleCapture.h"
#include "CrystalSymOps.h"
#include "WorkspaceTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

namespace {

// The closing newline is part of the match, so the printed count has to be exactly 0.
std::string const kNoInteractions = "Total number of subrotamer interactions = 0\n";

// The parameter is a structure's file name. The suite's name generator keeps its first four
// characters, because GoogleTest does not allow the dot of ".pdb" in a test name.
class RealStructure : public ::testing::TestWithParam<char const*> {};

// One chain, several chains, disulfide bonds.
INSTANTIATE_TEST_SUITE_P(Bench, RealStructure, ::testing::Values("1CRN.pdb", "2IGD.pdb", "1BC8.pdb", "1AKI.pdb"),
                         [](auto const& info) { return std::string(info.param).substr(0, 4); });

// A client that has put a comma-decimal locale in force reads the engine's messages with
// the numbers a client in the C locale reads, and finds its own locale in force again
// when the call returns.
TEST(EnergyPipeline, MessagesAreTheSameInEveryLocale) {
    // Each call packs a fresh structure, so the second run cannot reuse energies of the first. The
    // structure is built before the comma locale is created, which limits the comparison to what
    // DeriveOptimum prints.
    auto energyLines = [](bool comma) {
        PackedStructure packed("1CRN.pdb");
        std::unique_ptr<CommaLocale> const locale = comma ? std::make_unique<CommaLocale>() : nullptr;
        std::string lines;
        ConsoleCapture console;
        packed.Space().DeriveOptimum(nullptr, nullptr);
        std::istringstream text(console.text());
        for (std::string line; std::getline(text, line);)
            if (line.find("nergy") != std::string::npos) lines += line + "\n";
        if (comma) {
            // Printing 1.5 as "1,5" after the run shows two things: the call left the client's
            // locale in force, and the comma locale was really active, so the test does not
            // compare two runs in the C locale.
            char decimal[8];
            std::snprintf(decimal, sizeof decimal, "%.1f", 1.5);
            EXPECT_STREQ(decimal, "1,5");
        }
        return lines;
    };
    // A machine without a comma-decimal locale cannot show the difference, so the test is skipped
    // there with the reason.
    if (!CommaLocale().active()) GTEST_SKIP() << CommaLocale().reason();
    std::string const plain = energyLines(false);
    // Without this check two runs that printed no energy line at all would compare equal as empty
    // strings.
    EXPECT_NE(plain.find("Total minimal energy of the graph = "), std::string::npos) << plain;
    EXPECT_EQ(energyLines(true), plain);
}

TEST_P(RealStructure, OptimumMarksOneRotamerPerResidueAndAddsUp) {
    PackedStructure packed(GetParam());
    // The loops below check one position at a time and would pass on an empty list, so a structure
    // that was read only in part has to stop here.
    ASSERT_GT(packed.positions.size(), 40u);
    float energy = 0.0f;
    {
        // The capture lives in its own block and ends before the second run, whose output gets a
        // separate capture.
        ConsoleCapture console;
        energy = packed.Space().DeriveOptimum(nullptr, nullptr);
        for (char const* tag : {"Building_Atoms_Sets", "Building_Flexible_Subrotamers", "Computing_Symmetry_Operators",
                                "Updating_Self_Energies", "Computing_Active_Rotamers", "Resolving_Disulfide_Bonds",
                                "Updating_Pairwise_Energies", "Normalizing_Atoms_Sets", "Combinatorial_Search"})
            EXPECT_NE(console.text().find(std::string("tag = \"") + tag + "\""), std::string::npos) << tag;
    }
    for (PackedStructure::Position const& p : packed.positions)
        EXPECT_NE(PackedStructure::Optimal(p.residue), nullptr) << p.residue->IdString();
    // The sum over single rotamers and the optimizer's total are added up in different ways, so
    // they agree only within rounding. The tolerance is a thousandth of the energy but at least
    // 0.001: an energy of -250 allows 0.25, one of 0.2 allows 0.001.
    EXPECT_NEAR(packed.OptimalEnergy(), energy, 1e-3 * std::max(1.0f, std::fabs(energy)));
    EXPECT_TRUE(packed.Space().isPersistent());

    // Nothing changed: the second run computes no pair and keeps the same solution.
    std::vector<TRotamer const*> first;
    // The pointers are kept, not copies of the rotamers. The second run must therefore choose the
    // very same objects and may not recreate them.
    for (PackedStructure::Position const& p : packed.positions) first.push_back(PackedStructure::Optimal(p.residue));
    ConsoleCapture console;
    float const again = packed.Space().DeriveOptimum(nullptr, nullptr);
    EXPECT_NE(console.text().find(kNoInteractions), std::string::npos) << console.text();
    // This comparison is exact, since a run that computes no pair has no reason to differ even by
    // rounding.
    EXPECT_EQ(again, energy);
    for (std::size_t k = 0; k < first.size(); ++k)
        EXPECT_EQ(PackedStructure::Optimal(packed.positions[k].residue), first[k]);
}

TEST(EnergyPipeline, RefinementRoundsRunWithoutPersistencyErrors) {
    PackedStructure packed("1CRN.pdb");
    float const first = packed.Space().DeriveOptimum(nullptr, nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        packed.RefineAroundSolution();
        // Refinement changes the rotamers, so the workspace must have lost its persistent mark
        // before the next optimisation; otherwise new pairs could be taken for ones already
        // computed.
        EXPECT_FALSE(packed.Space().isPersistent());
        float energy = 0.0f;
        std::string const error = CaughtErrorText([&] { energy = packed.Space().DeriveOptimum(nullptr, nullptr); });
        // An empty text means that nothing was raised. The assertion ends the test on an error,
        // because the energy would still be 0 and the checks below would only add misleading
        // failures.
        ASSERT_EQ(error, "");
        for (PackedStructure::Position const& p : packed.positions)
            EXPECT_NE(PackedStructure::Optimal(p.residue), nullptr) << p.residue->IdString();
        EXPECT_NEAR(packed.OptimalEnergy(), energy, 1e-3 * std::max(1.0f, std::fabs(energy)));
        // The refined solution contains the old one's neighbourhood, so it is no worse
        // than the first optimum by more than the sub-rotamers' own spread.
        EXPECT_LT(energy, first + 50.0f);
    }
}

// A frame group of a few atoms placed near the first residues.
std::vector<TUPEX::AtomInfo> FrameNear(PackedStructure& packed) {
    // Four atoms stand in a row at a spacing of 1, beginning at an offset of (4, 1.5, -1) from the
    // CA of position 5. The first is about 4.4 from that CA and the last about 7.2. The structure
    // must have at least six positions.
    std::vector<TUPEX::AtomInfo> atoms;
    Chemistry::Residue const* const residue = packed.positions[5].crystal->owner;
    orv::Math::Vector3D const ca = residue->backbone.CA->position;
    for (int k = 0; k < 4; ++k) {
        // The braces zero every field, so members that are not set below do not hold random
        // values.
        TUPEX::AtomInfo atom{};
        atom.x = ca.x + 4.0 + k;
        atom.y = ca.y + 1.5;
        atom.z = ca.z - 1.0;
        atom.charge = k % 2 == 0 ? -0.4f : 0.3f;
        atom.element = k % 2 == 0 ? 8 : 6;
        // The digit gives each atom its own four-character name, from " X0 " to " X3 ".
        std::snprintf(atom.name, sizeof atom.name, " X%c ", static_cast<char>('0' + k));
        atoms.push_back(atom);
    }
    return atoms;
}

// The values follow the order of the positions and, within each, of the rotamers. Two workspaces
// built from the same input can therefore be compared index by index.
std::vector<double> SelfEnergies(PackedStructure const& packed) {
    std::vector<double> energies;
    for (PackedStructure::Position const& p : packed.positions)
        for (TRotamer const* r : p.residue->rotamers) energies.push_back(r->GetSelfEnergy());
    return energies;
}

TEST(EnergyPipeline, FrameAddedLateReachesOldRotamersOnce) {
    std::vector<int> const first_residues{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    PackedStructure early("1CRN.pdb", {}, first_residues);
    std::vector<TUPEX::AtomInfo> const frame = FrameNear(early);
    // Here the frame is present before any energy exists, so this workspace supplies the reference
    // for the one that gets its frame late.
    early.Space().AddFrameAtoms(static_cast<unsigned short>(frame.size()), frame.data(), 0);
    early.Space().ComputeInteractionGraph(nullptr);

    PackedStructure late("1CRN.pdb", {}, first_residues);
    late.Space().ComputeInteractionGraph(nullptr);
    // The copy is taken before the frame is added and serves below to show that the frame made a
    // difference.
    std::vector<double> const without = SelfEnergies(late);
    late.Space().AddFrameAtoms(static_cast<unsigned short>(frame.size()), frame.data(), 0);
    // The first run has to add the frame to rotamers whose self energies are already computed. The
    // second must not add it again, which would move the energies away from the reference.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        late.Space().ComputeInteractionGraph(nullptr);
        std::vector<double> const expected = SelfEnergies(early);
        std::vector<double> const energies = SelfEnergies(late);
        ASSERT_EQ(energies.size(), expected.size());
        // Matching the reference proves little if the frame touches no rotamer. At least one
        // energy must have moved by more than 0.001 from its value without the frame.
        bool changed = false;
        for (std::size_t k = 0; k < energies.size(); ++k) {
            EXPECT_NEAR(energies[k], expected[k], 1e-6) << k;
            changed = changed || std::fabs(energies[k] - without[k]) > 1e-3;
        }
        EXPECT_TRUE(changed) << "the frame lies too far from every rotamer to show";
    }
}

// The conformation self energies of every side chain of the workspace.
std::vector<double> ConformationEnergies(PackedStructure const& packed) {
    std::vector<double> energies;
    for (PackedStructure::Position const& p : packed.positions)
        for (TRotamer const* r : p.residue->rotamers) {
            Chemistry::FlexibleSideChain const* const fsc = r->AsResidue()->fsc;
            // A side chain stores its conformation energies one after another, so the whole range
            // is copied with the number of conformations as its length.
            energies.insert(energies.end(), fsc->SelfEnergies(), fsc->SelfEnergies() + fsc->GetNumberOfConformations());
        }
    return energies;
}

TEST(EnergyPipeline, ChangedCellOfPersistentRotamersIsAViolationThatRestoresSideChains) {
    // Rotamers of two types per residue leave each rotamer a remainder of backbone atoms
    // (the types charge CB differently), which the pair update lends to the partner's side
    // chain while it scores the pair. The prolines are left out: their rotamers and those
    // of another type would build different amide ends.
    std::vector<int> withoutProlines;
    // The numbers are positions counted from 0, not residue numbers; 41 of the 46 remain.
    for (int k = 0; k < 46; ++k)
        if (k != 4 && k != 18 && k != 21 && k != 35 && k != 40) withoutProlines.push_back(k);
    PackedStructure packed("1CRN.pdb", {}, withoutProlines);
    for (PackedStructure::Position const& p : packed.positions)
        p.residue->CreateDefaultRotamers(TUPEX::ResidueType(Chemistry::ResidueType(Chemistry::ResidueType::SER, 0)),
                                         -1.0f, -1.0f);
    packed.Space().ComputeInteractionGraph(nullptr);
    ASSERT_TRUE(packed.Space().isPersistent());

    // Clear, behind the rotamers' back, the line of the strongest pair whose rotamers
    // both keep remainder atoms.
    EView* strongest = nullptr;
    // The line stays -1 until a cell qualifies. Since the largest energy starts at 0 and must be
    // exceeded, a cell holding 0 is never chosen.
    short line = -1;
    float largest = 0.0f;
    for (PackedStructure::Position const& p : packed.positions)
        for (auto& [other, view] : p.residue->edges) {
            // Only untransposed views are searched. In them the first index runs over the rotamers
            // of p.residue and the second over those of the other residue, so i can serve directly
            // as the line to clear. Edges of a residue with itself are left out.
            if (other == p.residue || view.isTransposed || view.isEmpty()) continue;
            for (unsigned short i = 0; i < view.e_tab.p->dim1; ++i)
                for (unsigned short j = 0; j < view.e_tab.p->dim2; ++j) {
                    TRotamer const* const r1 = p.residue->rotamers[i];
                    TRotamer const* const r2 = other->rotamers[j];
                    // Both rotamers must be active and have a nonzero hash of fixed atoms;
                    // otherwise the pair would not exercise the lending of remainder atoms
                    // described above.
                    if (!r1->isActive() || !r2->isActive() || r1->AsResidue()->fixed.Hash() == 0 ||
                        r2->AsResidue()->fixed.Hash() == 0)
                        continue;
                    if (std::fabs(view.GetData()[i][j].E) > largest) {
                        largest = std::fabs(view.GetData()[i][j].E);
                        strongest = &view;
                        line = static_cast<short>(i);
                    }
                }
        }
    // The pointer is checked before it is used, and the assertion then ends the test if no cell
    // was found. With nothing cleared there would be no violation to look for.
    bool const cleared = strongest != nullptr;
    if (cleared) strongest->NillLine(line);
    ASSERT_TRUE(cleared);
    // The energies are taken after the line is cleared but before the failing run, so any
    // difference later comes from that run alone.
    std::vector<double> const before = ConformationEnergies(packed);
    std::string const text = CaughtErrorText([&] { packed.Space().ComputeInteractionGraph(nullptr); });
    EXPECT_NE(text.find("Error: Persistency violation: "), std::string::npos) << text;
    // The quoted condition allows a new nonzero energy only where one of the two rotamers was
    // altered. The cleared line breaks it, because its pair is scored again while both rotamers
    // count as unchanged.
    EXPECT_NE(text.find("\"E == 0.0f || r1->isAltered() || r2->isAltered()\""), std::string::npos) << text;
    EXPECT_NE(text.find("  vs.  "), std::string::npos);
    // The comparison is exact: the error interrupts the scoring of a pair, and the atoms lent to
    // the partner's side chain must be taken back on that path too.
    EXPECT_EQ(ConformationEnergies(packed), before);
}

// Residues whose rotamers were all erased are refused before any energy is computed.
TEST(EnergyPipeline, WorkspaceWithoutRotamersIsRefusedBeforeTheEnergies) {
    PackedStructure packed("1CRN.pdb", {}, {0, 1});
    // The residues stay in the workspace and only their rotamers go, so the refusal has to come
    // from counting rotamers, not residues.
    for (PackedStructure::Position const& p : packed.positions) p.residue->EraseAllRotamers();
    std::string const text = CaughtErrorText([&] { packed.Space().DeriveOptimum(nullptr, nullptr); });
    EXPECT_NE(text.find("Error: DeriveOptimum: no residue of the workspace"), std::string::npos) << text;
    EXPECT_NE(text.find("holds a rotamer"), std::string::npos) << text;
    // A refused run has computed nothing and must not leave the workspace marked as persistent.
    EXPECT_FALSE(packed.Space().isPersistent());
}

// The closure operators of the structure's own crystal, as the program's -# option gives them.
std::vector<TUPEX::Movement3D> ClosureOf(PackedStructure const& packed) {
    // The operators are copied number by number into the interface's own type. The result can be
    // empty, so callers that need an operator have to check.
    Chemistry::CrystalSymmetryOperators operators;
    Chemistry::ComputeCrystalSymmetryOperators(operators, packed.pdb, 0.0003, 0.0002);
    std::vector<TUPEX::Movement3D> movements;
    for (Chemistry::CrystalSymmetryOperator const& op : operators) {
        TUPEX::Movement3D m;
        for (int k = 0; k < 3; ++k) {
            m.angles[k] = op.angles[k];
            m.translation[k] = op.translation[k];
        }
        movements.push_back(m);
    }
    return movements;
}

TEST(CrystalClosure, ImagesGiveSelfEdgesAndThePredictionRuns) {
    PackedStructure packed("1CRN.pdb");
    std::vector<TUPEX::Movement3D> const closure = ClosureOf(packed);
    ASSERT_FALSE(closure.empty());
    // The closure has to be set before the first run, since the symmetry is worked out there and
    // is fixed afterwards.
    packed.Space().SetCrystalCellClosure(static_cast<unsigned short>(closure.size()), closure.data());
    float energy = 0.0f;
    std::string const error = CaughtErrorText([&] { energy = packed.Space().DeriveOptimum(nullptr, nullptr); });
    ASSERT_EQ(error, "");
    int selfEdges = 0;
    for (PackedStructure::Position const& p : packed.positions) {
        EXPECT_NE(PackedStructure::Optimal(p.residue), nullptr);
        // An edge from a residue to itself stands for its contact with its own crystal image;
        // without images there would be nothing to put in it.
        if (p.residue->FindInteractionEdge(p.residue) != nullptr) ++selfEdges;
    }
    EXPECT_GT(selfEdges, 0);
    EXPECT_NEAR(packed.OptimalEnergy(), energy, 1e-3 * std::max(1.0f, std::fabs(energy)));

    // The settings were used: they can no longer change.
    std::string const refused = CaughtErrorText(
        [&] { packed.Space().SetCrystalCellClosure(static_cast<unsigned short>(closure.size()), closure.data()); });
    EXPECT_NE(refused.find("This feature has not been implemented yet"), std::string::npos);

    // The refused setter must have left the finished graph untouched, so another run again finds
    // no pair to compute.
    ConsoleCapture console;
    packed.Space().DeriveOptimum(nullptr, nullptr);
    EXPECT_NE(console.text().find(kNoInteractions), std::string::npos);
}

TEST(CrystalClosure, IdentityAmongTheOperatorsIsRefused) {
    PackedStructure packed("1CRN.pdb", {}, {0, 1, 2, 3, 4, 5});
    std::vector<TUPEX::Movement3D> closure = ClosureOf(packed);
    // A movement with zero angles and zero translation is the identity, which repeats the original
    // molecule. It goes in second place, which needs at least one operator in the list.
    closure.insert(closure.begin() + 1, TUPEX::Movement3D{});
    // The setter takes the list as it is; the duplicate is found only when the graph is computed.
    packed.Space().SetCrystalCellClosure(static_cast<unsigned short>(closure.size()), closure.data());
    std::string const text = CaughtErrorText([&] { packed.Space().ComputeInteractionGraph(nullptr); });
    EXPECT_NE(text.find("Error: Duplicated symmetry operators are not allowed"), std::string::npos) << text;
    // The client should read an error about its own input, not the text of an internal check.
    EXPECT_FALSE(wstest::ShowsInternalCheck(text)) << text;
}

TEST(CrystalClosure, SettersAreRefusedOnceUsedOrAfterTheGraph) {
    PackedStructure packed("1CRN.pdb", {}, {0, 1, 2});
    // Zero angles make this a plain shift by 40 along x, so the translation can be read back
    // unchanged below.
    TUPEX::Movement3D const shift{{0, 0, 0}, {40, 0, 0}};
    packed.Space().SetCrystalCellClosure(1, &shift);
    ASSERT_EQ(packed.Space().closureMovements.size(), 1u);
    EXPECT_DOUBLE_EQ(packed.Space().closureMovements[0].translation.x, 40.0);
    // Even the same movement is refused a second time: the closure can be set only once, whatever
    // the new value is.
    EXPECT_NE(CaughtErrorText([&] { packed.Space().SetCrystalCellClosure(1, &shift); })
                  .find("This feature has not been implemented yet"),
              std::string::npos);
    double const lengths[3] = {40.96, 18.65, 22.52};
    double const angles[3] = {90, 90.77, 90};
    EXPECT_NE(CaughtErrorText([&] { packed.Space().UseCrystalClosureSymmetry(lengths, angles, "P 1 21 1"); })
                  .find("This feature has not been implemented yet"),
              std::string::npos);
    // Both refused calls must leave the first movement in place, neither replacing it nor adding
    // to it.
    EXPECT_EQ(packed.Space().closureMovements.size(), 1u);

    double const axes[3][3] = {{10, 0, 0}, {0, 0.1, 0}, {0, 0, 0}};
    packed.Space().ComputeInteractionGraph(nullptr);
    // The first axis is 10 long and would be accepted on its own, so the refusal comes from the
    // graph already computed. The empty list of lattice steps shows that nothing was stored before
    // the error.
    EXPECT_NE(CaughtErrorText([&] { packed.Space().SetMainCrystalAxes(axes); })
                  .find("This feature has not been implemented yet"),
              std::string::npos);
    EXPECT_TRUE(packed.Space().latticeSteps.empty());
    PackedStructure other("1CRN.pdb", {}, {0, 1, 2});
    // This workspace never had a closure, so only the computed graph can be the reason for the
    // refusal.
    other.Space().ComputeInteractionGraph(nullptr);
    EXPECT_NE(CaughtErrorText([&] { other.Space().UseCrystalClosureSymmetry(lengths, angles, "P 1 21 1"); })
                  .find("This feature has not been implemented yet"),
              std::string::npos);
}

TEST(CrystalClosure, SpaceGroupSettingClearsPersistencyAndReportsErrors) {
    // The index -1 selects no residue, which leaves a workspace without any.
    PackedStructure empty("1CRN.pdb", {}, {-1});
    double const lengths[3] = {40.96, 18.65, 22.52};
    double const angles[3] = {90, 90.77, 90};
    {
        ConsoleCapture console;
        // Problems with the request itself come back as false with a console message, unlike the
        // late calls in the test above, which raise an error.
        EXPECT_FALSE(empty.Space().UseCrystalClosureSymmetry(lengths, angles, "P 1 21 1"));
        EXPECT_NE(console.text().find("Workspace must contain some residues in order to invlolve crystal symmetry"),
                  std::string::npos);
    }
    PackedStructure packed("1CRN.pdb", {}, {0, 1, 2});
    EXPECT_FALSE(packed.Space().UseCrystalClosureSymmetry(lengths, angles, "P 1 21 1 xxxxxxx"));
    {
        ConsoleCapture console;
        EXPECT_FALSE(packed.Space().UseCrystalClosureSymmetry(lengths, angles, "Q 9"));
        EXPECT_NE(console.text().find("is unknown crystal symmetry group"), std::string::npos) << console.text();
    }
    // Persistency is switched on first; otherwise the last two checks would hold even if the call
    // never cleared it.
    packed.Space().SetPersistency(true, true);
    ConsoleCapture console;
    EXPECT_TRUE(packed.Space().UseCrystalClosureSymmetry(lengths, angles, "P 1 21 1"));
    EXPECT_NE(console.text().find("operators have been involved for crystal symmetry closure"), std::string::npos);
    EXPECT_FALSE(packed.Space().closureMovements.empty());
    EXPECT_FALSE(packed.Space().isPersistent());
    // The residues carry a mark of their own, and it has to be cleared together with that of the
    // workspace.
    EXPECT_FALSE(packed.positions[0].residue->isPersistent());
}

TEST(Optimisation, SelfEnergyCallback) {
    PackedStructure packed("1CRN.pdb", {}, {0, 1, 2});
    packed.Space().ComputeInteractionGraph(nullptr);
    CResidue const* const residue = packed.positions[1].residue;
    unsigned short const count = residue->CountRotamers();
    ASSERT_GT(count, 1);
    // The odd start value shows whether the callback wrote to the output.
    float out = 123.0f;
    // The valid indices run from 0 to count - 1, so count itself is the first one past the end. It
    // returns 0, which ends the listing, and leaves the output alone.
    EXPECT_EQ(GetSelfEnergy(residue, count, &out), 0);
    EXPECT_EQ(out, 123.0f);
    for (unsigned short k = 0; k < count; ++k) {
        TRotamer const* const r = residue->rotamers[k];
        if (r->isActive()) {
            // A null output only asks whether the rotamer can be used, and the answer is the same
            // 1 as with an output.
            EXPECT_EQ(GetSelfEnergy(residue, k, nullptr), 1);
            EXPECT_EQ(GetSelfEnergy(residue, k, &out), 1);
            EXPECT_EQ(out, static_cast<float>(r->GetSelfEnergy()));
        } else {
            // An inactive rotamer gives -1 instead of 0, so that the caller skips it and goes on
            // to the rotamers behind it.
            EXPECT_EQ(GetSelfEnergy(residue, k, &out), -1);
        }
    }
}

// Residues with chi1 whose rotamer lies within 40 degrees of the input, and all counted.
struct Agreement {
    int agreeing = 0;
    int counted = 0;
    // With no residue counted the fraction is 0 rather than a division by zero.
    double Fraction() const { return counted == 0 ? 0.0 : static_cast<double>(agreeing) / counted; }
};

// With optimal set the chosen rotamer of each residue is judged, otherwise the first in its list.
// Residues without a chi1 in the crystal or in the rotamer are left out of both numbers, so they
// neither help nor harm the fraction.
Agreement Chi1Agreement(PackedStructure const& packed, bool optimal) {
    Agreement a;
    for (PackedStructure::Position const& p : packed.positions) {
        double const crystal = PackedStructure::CrystalChi1(p.crystal);
        if (std::isnan(crystal) || p.residue->rotamers.empty()) continue;
        TRotamer const* const r = optimal ? PackedStructure::Optimal(p.residue) : p.residue->rotamers.front();
        if (r == nullptr) continue;
        double const chi1 = PackedStructure::Chi1(r);
        if (std::isnan(chi1)) continue;
        ++a.counted;
        if (PackedStructure::WithinDegrees(chi1, crystal, 40.0)) ++a.agreeing;
    }
    return a;
}

// The predicted rotamers against the input's side chains, next to the most probable
// library rotamer of every residue: an energy slip shows as a falling figure.
TEST(Accuracy, OptimalChi1AgreesWithTheCrystalFarMoreThanLibraryOrder) {
    Agreement predictedAll;
    Agreement libraryAll;
    for (char const* file : {"1CRN.pdb", "2IGD.pdb", "1AKI.pdb"}) {
        SCOPED_TRACE(file);
        PackedStructure packed(file);
        // The library figure is taken before the optimisation, while the rotamer lists are still
        // as they were created.
        Agreement const library = Chi1Agreement(packed, false);
        packed.Space().DeriveOptimum(nullptr, nullptr);
        Agreement const predicted = Chi1Agreement(packed, true);
        std::printf("\n%s: chi1 within 40 degrees of the crystal: predicted %.1f%%, library order %.1f%% (%d residues)\n",
                    file, 100 * predicted.Fraction(), 100 * library.Fraction(), predicted.counted);
        EXPECT_GT(predicted.Fraction(), library.Fraction());
        // Counts are added up, not fractions, so a larger structure weighs more. For example, 30
        // of 40 and 90 of 100 give 120 of 140, or 0.857, where the mean of the two fractions would
        // be 0.825.
        predictedAll.agreeing += predicted.agreeing;
        predictedAll.counted += predicted.counted;
        libraryAll.agreeing += library.agreeing;
        libraryAll.counted += library.counted;
    }
    std::printf("\nAll: chi1 within 40 degrees of the crystal: predicted %.1f%%, library order %.1f%%\n",
                100 * predictedAll.Fraction(), 100 * libraryAll.Fraction());
    // Over all structures the prediction must lead by more than 10 percentage points; for a single
    // structure any lead is enough, since one small protein has few residues to count.
    EXPECT_GT(predictedAll.Fraction(), libraryAll.Fraction() + 0.1);
    EXPECT_GT(predictedAll.Fraction(), 0.72);
}

}  // namespace
