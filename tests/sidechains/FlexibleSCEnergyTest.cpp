/*
 * Checks the self, pair and environment energies of side chains against slow reference sums. The
 * references build the conformations one after another, add up atom pairs through a calculator,
 * and combine the totals by a Boltzmann mean. The tests then repeat the comparison after changes
 * to what an energy depends on: the hydrogen-bond criterion, the self energies, the partner's
 * place or the calculator. Others cover the early exit for side chains out of reach, invalid
 * temperatures, and the numbering of self-energy profiles up to its limit. Building a conformation
 * moves the side chain's own atoms, so a reference has to read them before the next build.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CaughtErrorText.h"
#include "Elements.h"
#include "FlexibleSCEnergy.h"
#include "FlexibleSCTestSupport.h"
#include "HBond.h"
#include "ShapesContainer.h"
#include "Substance.h"

using namespace sctest;
using Chemistry::Atom;
using Chemistry::ResidueType;

namespace {

using AtomHierarchy = orv::kDOPs::ShapesContainer<orv::kDOPs::Geometry::Tetrahedral, Atom*, 10>;

// A soft contact energy that vanishes where the atoms' interaction spheres stop touching,
// so that the box tests of the side chain can never drop a non-zero pair.
struct SoftContact : Atom::PwEnergyCalculator {
    // Needs both types to be set; callers skip atoms without one. With uncharged atoms and a reach
    // of 3, a distance of 2.5 gives 0.25 x 0.3 - 0.2 x 0.5 = -0.025, and a distance of 2 gives 0.3
    // - 0.2 = 0.1, so both signs occur. As the gap closes the value goes to 0 without a jump.
    double ComputeAtomAtomEnergy(Atom const* a, Atom const* b) const override {
        double const reach = a->InteractionRadius() + b->InteractionRadius();
        double const d = Distance(a->position, b->position);
        if (d >= reach) return 0.0;
        double const gap = reach - d;
        return gap * gap * (0.3 + a->type->Charge() * b->type->Charge()) - 0.2 * gap;
    }
};

// One shared object without state; the tests compare its address to tell which calculator a loop
// is using.
SoftContact const kContact;

// Sums over the level atoms of a where they stand now, so the wanted conformation must be built
// first. Its fixed atoms are left out, and pairs with an untyped atom add nothing.
double InteractionOf(FlexibleSideChain const& a, std::vector<Atom*> const& others,
                     Atom::PwEnergyCalculator const* calc = &kContact) {
    double sum = 0.0;
    for (auto const& [name, atom] : a.LevelAtoms())
        for (Atom const* other : others)
            if (atom->type != nullptr && other->type != nullptr) sum += calc->ComputeAtomAtomEnergy(atom, other);
    return sum;
}

// Returns the side chain's own atoms, not copies: their positions follow the next build, and they
// are valid only as long as sc is.
std::vector<Atom*> LevelAtomsOf(FlexibleSideChain const& sc) {
    std::vector<Atom*> atoms;
    for (auto const& [name, atom] : sc.LevelAtoms()) atoms.push_back(atom);
    return atoms;
}

// -RT ln of the mean of exp(-x/RT), directly.
double FreeEnergyOf(std::vector<double> const& values, double RT) {
    double sum = 0.0;
    for (double const x : values) sum += std::exp(-x / RT);
    // Dividing by the count makes this a mean, so a set of equal values gives back that value at
    // any RT. Since exp is taken directly, strongly negative energies over a small RT would
    // overflow; the references keep to moderate values.
    return -RT * std::log(sum / static_cast<double>(values.size()));
}

// A copy, so it can serve as the state before a later change.
std::vector<double> SelfEnergies(FlexibleSideChain const& sc) {
    return {sc.SelfEnergies(), sc.SelfEnergies() + sc.GetNumberOfConformations()};
}

// Replaces the self energies by a straight ramp. With base 0.3 and step 0.45, the nine
// conformations of a lysine run from 0.3 to 3.9, which makes a mix-up of conformation indices
// visible.
void SetSelfEnergies(FlexibleSideChain& sc, double base, double step) {
    std::vector<double> energies(static_cast<std::size_t>(sc.GetNumberOfConformations()));
    for (std::size_t i = 0; i < energies.size(); ++i) energies[i] = base + step * static_cast<double>(i);
    sc.LoadSelfEnergies(energies.data());
}

// The hierarchy keeps the addresses of the vector's elements, so the vector must have its final
// size before this call and outlive the hierarchy.
void Fill(AtomHierarchy& hierarchy, std::vector<Atom>& atoms) {
    for (Atom& atom : atoms) hierarchy.AddSphere(atom.position, atom.InteractionRadius(), &atom);
}

// The pair free energy summed directly over every pair of conformations, each built in turn;
// `touching` tells whether any pair met at all.
double DoubleSumPairEnergy(FlexibleSideChain& a, FlexibleSideChain& b, Atom::PwEnergyCalculator const* calc,
                           double RT, bool& touching) {
    // Holds one total for each pair of conformations: both self energies plus the contact.
    std::vector<double> totals;
    for (int i = 0; i < a.GetNumberOfConformations(); ++i) {
        a.BuildConformation(i);
        for (int j = 0; j < b.GetNumberOfConformations(); ++j) {
            b.BuildConformation(j);
            double const contact = InteractionOf(a, LevelAtomsOf(b), calc);
            touching = touching || contact != 0.0;
            totals.push_back(a.SelfEnergies()[i] + b.SelfEnergies()[j] + contact);
        }
    }
    // Takes off the free energies the two have apart, leaving only what the meeting adds. If each
    // contact is 0 the mean over pairs splits into the two separate means and the result is 0; if
    // each contact is the same c, the result is c. Both side chains are left in their last
    // conformations.
    return FreeEnergyOf(totals, RT) - FreeEnergyOf(SelfEnergies(a), RT) - FreeEnergyOf(SelfEnergies(b), RT);
}

TEST(FlexibleSCEnergy, PairEnergyEqualsTheDoubleSumOverConformations) {
    struct Case {
        int a;
        int b;
        Vector3D shift;
    };
    Case const cases[] = {
        {ResidueType::LYS, ResidueType::ILE, {2.0, 1.5, 2.5}},
        {ResidueType::SER, ResidueType::THR, {1.5, 0.5, 1.5}},
        {ResidueType::MET, ResidueType::LYS, {-1.0, 2.0, 2.0}},
        {ResidueType::LYS, ResidueType::LYS, {1.5, 1.0, 1.5}},
        {ResidueType::CYS, ResidueType::LEU, {1.0, 1.0, 2.0}},
        {ResidueType::TYR, ResidueType::HIS, {2.0, 1.5, 2.5}},
        {ResidueType::ARG, ResidueType::TRP, {2.0, 1.5, 2.5}},
        {ResidueType::PHE, ResidueType::ARG, {-1.0, 2.0, 2.0}},
    };
    // Used for the call and the reference alike; the free energies depend on it.
    double const RT = 0.8;
    // The soft contact, and the program's own atom-pair energies with their hydrogen bonds.
    for (Atom::PwEnergyCalculator const* calc : {static_cast<Atom::PwEnergyCalculator const*>(&kContact),
                                                 Atom::PwEnergyCalculator::Default}) {
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(ResidueType(c.a, 0).Name()) + "-" + ResidueType(c.b, 0).Name() +
                         (calc == &kContact ? " soft contact" : " program energies"));
            SideChainPtr a = MakeSideChain(c.a, Chi(-65, 175, 62, -170), Chi(10, 12, 8, 15));
            SideChainPtr b = MakeSideChain(c.b, Chi(180, 65, -60, 170), Chi(15, 9, 0, 12), c.shift);
            SetSelfEnergies(*a, 0.3, 0.45);
            SetSelfEnergies(*b, -0.2, 0.7);
            // The counter is shared by all side chains and never reset here, so only its growth
            // over the one call below is compared.
            std::uint32_t const pairsBefore = FlexibleSideChain::subrotamer_ineractions_count;

            double const energy = a->GetPairwiseEnergy(b.get(), calc, RT);

            // Each conformation of one meets each of the other once. Two lysines with these widths
            // have 9 and 7 conformations, since the third width of b is 0, and so 63 pairs.
            EXPECT_EQ(FlexibleSideChain::subrotamer_ineractions_count - pairsBefore,
                      static_cast<std::uint32_t>(a->GetNumberOfConformations() * b->GetNumberOfConformations()));
            bool touching = false;
            double const expected = DoubleSumPairEnergy(*a, *b, calc, RT, touching);
            // Without a contact both sides would be 0 and the comparison would prove nothing.
            EXPECT_TRUE(touching);
            EXPECT_NEAR(energy, expected, 1e-9 * (1.0 + std::fabs(expected)));
            // Swapping the roles must give the same energy, whichever side is walked first.
            EXPECT_NEAR(b->GetPairwiseEnergy(a.get(), calc, RT), energy, 1e-9 * (1.0 + std::fabs(expected)));
            // No chunk was held before the calls, so none may remain: what a call computes for
            // itself it has to release.
            EXPECT_EQ(a->ConfChunk(), nullptr);
            EXPECT_EQ(b->ConfChunk(), nullptr);
        }
    }
}

// The same pair again after the hydrogen-bond criterion changed: the bonds' reach and
// energies follow the criterion in force, not the one of the previous call.
TEST(FlexibleSCEnergy, PairEnergyFollowsTheHydrogenBondCriterion) {
    // The criterion is global and later tests rely on it. Setting it in a destructor puts it back
    // even when an exception leaves the test early.
    struct DefaultCriterionAfterwards {
        ~DefaultCriterionAfterwards() { Chemistry::SetupHBondCriterion(20, 2.3, 0.8, 30, 30); }
    } const restore;
    double const RT = 0.8;
    SideChainPtr a = MakeSideChain(ResidueType::ASN, Chi(-65, 175, 62, -170), Chi(10, 12, 8, 15));
    // An amide and an acid, placed close enough for hydrogen bonds to form between them.
    SideChainPtr b = MakeSideChain(ResidueType::ASP, Chi(180, 65, -60, 170), Chi(15, 9, 0, 12), {2.0, 2.5, 1.5});
    SetSelfEnergies(*a, 0.3, 0.45);
    SetSelfEnergies(*b, -0.2, 0.7);
    Atom::PwEnergyCalculator const* const calc = Atom::PwEnergyCalculator::Default;
    double const before = a->GetPairwiseEnergy(b.get(), calc, RT);

    Chemistry::SetupHBondCriterion(20, 4.0, 1.5, 60, 60);
    double const after = a->GetPairwiseEnergy(b.get(), calc, RT);
    bool touching = false;
    double const expected = DoubleSumPairEnergy(*a, *b, calc, RT, touching);
    // Shows that the new criterion matters for this pair; otherwise a result kept from the first
    // call could pass as well.
    EXPECT_NE(after, before);
    EXPECT_NEAR(after, expected, 1e-9 * (1.0 + std::fabs(expected)));
}

// Two side chains without polar atoms met first through the tables alone, then again
// through a calculator that reads whole atoms: the second call works on the same walks and
// must see the atoms standing where each conformation puts them.
TEST(FlexibleSCEnergy, PairEnergyThroughTheCalculatorAfterTablesAlone) {
    double const RT = 0.8;
    SideChainPtr a = MakeSideChain(ResidueType::LEU, Chi(-65, 175, 62, -170), Chi(10, 12, 8, 15));
    SideChainPtr b = MakeSideChain(ResidueType::ILE, Chi(180, 65, -60, 170), Chi(15, 9, 0, 12), {2.0, 1.5, 2.5});
    SetSelfEnergies(*a, 0.3, 0.45);
    SetSelfEnergies(*b, -0.2, 0.7);
    // The order is part of the test: the program's calculator has to come first and the soft
    // contact second.
    for (Atom::PwEnergyCalculator const* calc : {Atom::PwEnergyCalculator::Default,
                                                 static_cast<Atom::PwEnergyCalculator const*>(&kContact)}) {
        // The chunks stay held over both calls, as the packer holds them over its pair phase.
        if (calc == Atom::PwEnergyCalculator::Default) {
            a->ConfChunk_Compute(1);
            b->ConfChunk_Compute(1);
        }
        double const energy = a->GetPairwiseEnergy(b.get(), calc, RT);
        if (calc == &kContact) {
            a->ConfChunk_Release(true);
            b->ConfChunk_Release(true);
        }
        bool touching = false;
        // Besides giving the reference, this leaves the atoms of both side chains in the last
        // conformations built, so the next call cannot count on finding them where its own walk
        // begins.
        double const expected = DoubleSumPairEnergy(*a, *b, calc, RT, touching);
        EXPECT_TRUE(touching);
        EXPECT_NEAR(energy, expected, 1e-9 * (1.0 + std::fabs(expected)));
    }
}

// The pair energy counts the self energies in force, however they changed since the last call.
TEST(FlexibleSCEnergy, PairEnergyFollowsChangedSelfEnergies) {
    double const RT = 0.8;
    SideChainPtr a = MakeSideChain(ResidueType::LYS, Chi(-65, 175, 62, -170), Chi(10, 12, 8, 15));
    SideChainPtr b = MakeSideChain(ResidueType::ILE, Chi(180, 65, -60, 170), Chi(15, 9, 0, 12), {2.0, 1.5, 2.5});
    // All widths are 0, so this side chain has a single conformation; copies of its atoms form the
    // fixed environment.
    SideChainPtr c = MakeSideChain(ResidueType::MET, Chi(60, 180, 70, 0), Chi(0, 0, 0, 0), {-2.0, 1.0, 2.5});
    std::vector<Atom> atoms;
    for (auto const& [name, atom] : c->LevelAtoms()) atoms.push_back(*atom);
    AtomHierarchy environment(10);
    // Called only after the last push_back, because a growing vector would move the atoms the
    // hierarchy points to.
    Fill(environment, atoms);
    SetSelfEnergies(*b, -0.2, 0.7);
    // Run in this order, each on the state left by the one before: the third adds the environment
    // to the second ramp, and the fourth clears the result.
    std::function<void()> const changes[] = {
        [&] { SetSelfEnergies(*a, 0.3, 0.45); },
        [&] { SetSelfEnergies(*a, 2.0, -0.3); },
        [&] { a->AddStaticEnvironment(&environment, &kContact, FlexibleSideChain::FromAtomDOP); },
        [&] { a->ClearStaticEnvironment(); },
    };
    // NaN differs from any number, so the first step passes the check for a changed energy without
    // a case of its own.
    double previous = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t k = 0; k < std::size(changes); ++k) {
        SCOPED_TRACE(k);
        changes[k]();
        double const energy = a->GetPairwiseEnergy(b.get(), &kContact, RT);
        bool touching = false;
        double const expected = DoubleSumPairEnergy(*a, *b, &kContact, RT, touching);
        EXPECT_NEAR(energy, expected, 1e-9 * (1.0 + std::fabs(expected)));
        // Two equal energies in a row would mean the change had no effect here, and a stale result
        // would go unnoticed.
        EXPECT_NE(energy, previous);
        previous = energy;
    }
}

// The partner's conformations are read once and kept while its chunk is held, as the
// workspace holds every chunk while it computes energies; what they were read from may change.
TEST(FlexibleSCEnergy, PairEnergyFollowsThePartnersPlace) {
    SideChainPtr a = MakeSideChain(ResidueType::LYS, Chi(-65, 175, 62, -170), Chi(10, 12, 8, 15));
    SideChainPtr b = MakeSideChain(ResidueType::TRP, Chi(180, 65, -60, 170), Chi(15, 9, 0, 12), {1.0, 1.0, 1.5});
    // Makes sure that b is the side with fewer conformations, five against nine, which is the role
    // this test is about.
    ASSERT_LT(b->GetNumberOfConformations(), a->GetNumberOfConformations());
    double const RT = 0.8;
    Atom::PwEnergyCalculator const* const calc = Atom::PwEnergyCalculator::Default;
    // Holding the chunk keeps it alive between the calls below, so the second and third can meet
    // data from the first.
    b->ConfChunk_Compute(1);
    double const before = a->GetPairwiseEnergy(b.get(), calc, RT);
    ASSERT_NE(before, 0.0);

    // Nothing has changed in between, so the repeat must give exactly the same number, not just a
    // close one.
    EXPECT_EQ(a->GetPairwiseEnergy(b.get(), calc, RT), before);

    // Moving the held side chain computes its chunk anew.
    b->Translate({0.4, -0.3, 0.2});
    double const moved = a->GetPairwiseEnergy(b.get(), calc, RT);
    b->ConfChunk_Release(true);
    // Cloned after the move, so it stands at the new place, and its energy is a reference for what
    // the held side chain should give.
    SideChainPtr const copy(b->Clone(nullptr));
    double const fresh = a->GetPairwiseEnergy(copy.get(), calc, RT);
    // The shift must change the energy by clearly more than the tolerance below, or the old place
    // would pass for the new one.
    EXPECT_GT(std::fabs(moved - before), 1e-3);
    EXPECT_NEAR(moved, fresh, 1e-9 * (1.0 + std::fabs(fresh)));
}

TEST(FlexibleSCEnergy, StaticEnvironmentAndHierarchyEnergy) {
    SideChainPtr sc = MakeSideChain(ResidueType::LYS, Chi(-65, 175, 62, -170), Chi(10, 12, 8, 15));
    SideChainPtr other = MakeSideChain(ResidueType::MET, Chi(60, 180, 70, 0), Chi(0, 0, 0, 0), Vector3D{2.0, 1.0, 2.5});
    std::vector<Atom> atoms;
    for (auto const& [name, atom] : other->LevelAtoms()) atoms.push_back(*atom);
    AtomHierarchy environment(10);
    Fill(environment, atoms);
    std::vector<Atom*> pointers;
    for (Atom& atom : atoms) pointers.push_back(&atom);

    std::vector<double> expected;
    // One contact sum per conformation; the index in expected is the conformation index, which the
    // self energies share.
    for (int i = 0; i < sc->GetNumberOfConformations(); ++i) {
        sc->BuildConformation(i);
        expected.push_back(InteractionOf(*sc, pointers));
    }
    double largest = 0.0;
    for (double const e : expected) largest = std::max(largest, std::fabs(e));
    ASSERT_GT(largest, 0.0);

    // Asked before any self energies are loaded, so the reference is the free energy of the
    // contacts alone.
    EXPECT_NEAR(sc->GetPairwiseEnergy(&environment, &kContact, 0.6), FreeEnergyOf(expected, 0.6), 1e-9);

    SetSelfEnergies(*sc, 1.0, -0.25);
    std::vector<double> const before = SelfEnergies(*sc);
    // Adds each conformation's contact to its self energy and returns the largest change in
    // absolute value, not the sum of the changes.
    EXPECT_NEAR(sc->AddStaticEnvironment(&environment, &kContact, FlexibleSideChain::FromAtomDOP), largest, 1e-12);
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(sc->SelfEnergies()[i], before[i] + expected[i], 1e-9);
    // Erasing subtracts the same contacts, so it reports the same largest change and brings back
    // the loaded energies up to rounding.
    EXPECT_NEAR(sc->EraseStaticEnvironment(&environment, &kContact, FlexibleSideChain::FromAtomDOP), largest, 1e-12);
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(sc->SelfEnergies()[i], before[i], 1e-12);

    // The same through a range of hierarchies.
    FlexibleSideChain::Hierarchy* range[] = {&environment};
    // A half-open range: range + 1 is one past the only entry.
    orv::Memory::PointersRange<FlexibleSideChain::Hierarchy*> const hierarchies{range, range + 1};
    EXPECT_NEAR(sc->AddStaticEnvironmentEx(hierarchies, &kContact, FlexibleSideChain::FromAtomDOP), largest, 1e-12);
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(sc->SelfEnergies()[i], before[i] + expected[i], 1e-9);
    EXPECT_NEAR(sc->EraseStaticEnvironmentEx(hierarchies, &kContact, FlexibleSideChain::FromAtomDOP), largest, 1e-12);

    // Nothing to interact with.
    AtomHierarchy empty(1);
    // A null hierarchy and one without shapes both count as no environment: the return value is 0
    // and the self energies stay as they were.
    EXPECT_EQ(sc->AddStaticEnvironment(nullptr, &kContact, FlexibleSideChain::FromAtomDOP), 0.0);
    EXPECT_EQ(sc->AddStaticEnvironment(&empty, &kContact, FlexibleSideChain::FromAtomDOP), 0.0);
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(sc->SelfEnergies()[i], before[i], 1e-12);
}

// Self energies with the program's own energies against polar atoms that keep their kinds:
// table pairs and hydrogen bonds alike, in every conformation.
TEST(FlexibleSCEnergy, StaticEnvironmentWithTheProgramEnergies) {
    Atom::PwEnergyCalculator const* const calc = Atom::PwEnergyCalculator::Default;
    for (int const type : {ResidueType::SER, ResidueType::ASN, ResidueType::LYS}) {
        SCOPED_TRACE(ResidueType(type, 0).Name());
        SideChainPtr sc = MakeSideChain(type, Chi(-65, 175, 62, -170), Chi(10, 12, 8, 15));
        SideChainPtr other =
            MakeSideChain(ResidueType::ASP, Chi(60, 180, 70, 0), Chi(0, 0, 0, 0), Vector3D{1.5, 0.5, 1.5});
        // Held by pointer because Clone keeps an oxygen an oxygen, while copying into a vector of
        // Atom would cut it down to a plain atom. The clones also keep their addresses as the
        // vector grows, so spheres can be added in the same loop.
        std::vector<std::unique_ptr<Atom>> atoms;
        AtomHierarchy environment(10);
        std::vector<Atom*> pointers;
        for (auto const& [name, atom] : other->LevelAtoms()) {
            atoms.emplace_back(atom->Clone());
            pointers.push_back(atoms.back().get());
            environment.AddSphere(atoms.back()->position, atoms.back()->InteractionRadius(), atoms.back().get());
        }
        std::vector<double> expected;
        for (int i = 0; i < sc->GetNumberOfConformations(); ++i) {
            sc->BuildConformation(i);
            expected.push_back(InteractionOf(*sc, pointers, calc));
        }
        // The conformations must differ in energy, or sums stored under the wrong index would
        // still agree.
        ASSERT_NE(*std::max_element(expected.begin(), expected.end()), *std::min_element(expected.begin(), expected.end()));

        // Starts the self energies from nothing, so afterwards they hold the environment's share
        // only.
        sc->ClearStaticEnvironment();
        sc->AddStaticEnvironment(&environment, calc, FlexibleSideChain::FromAtomDOP);
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(sc->SelfEnergies()[i], expected[i], 1e-9);
    }
}

// The same atom's own energies through a calculator other than the program's: every
// atom of an environment is then met, at any distance.
struct ThroughTheAtoms : Atom::PwEnergyCalculator {
    double ComputeAtomAtomEnergy(Atom const* a, Atom const* b) const override { return a->InteractionEnergy(*b); }
};

// A side chain inside a lattice of many atoms (plain, oxygens and hydrogens, from a few
// angstroms to far beyond its reach) meets only those near it with the program's energies,
// and the self energies come out bit for bit as with every atom met. The lattice's tree
// is partly split first, as earlier rotamers' queries leave it, and stays as it was.
TEST(FlexibleSCEnergy, StaticEnvironmentMeetsOnlyNearAtomsWithTheSameSums) {
    Atom::PwEnergyCalculator const* const calc = Atom::PwEnergyCalculator::Default;
    ThroughTheAtoms const everyAtom;
    SideChainPtr donor = MakeSideChain(ResidueType::ASP, Chi(60, 180, 70, 0), Chi(0, 0, 0, 0));
    SideChainPtr hydrogens = MakeSideChain(ResidueType::SER, Chi(60, 180, 0, 0), Chi(0, 0, 0, 0));
    // Borrowed from the two side chains above, which stay alive while the lattice is filled with
    // clones of these atoms.
    std::vector<Atom const*> kinds;
    for (auto const& [name, atom] : donor->LevelAtoms()) kinds.push_back(atom);
    for (auto const& [name, atom] : hydrogens->LevelAtoms()) kinds.push_back(atom);
    std::vector<std::unique_ptr<Atom>> atoms;
    std::size_t k = 0;
    // 17 steps along each axis make 4913 atoms, 2.1 angstroms apart; x runs from -16.5 to 17.1.
    // The kinds take turns, so plain and polar atoms are spread over the whole lattice.
    for (int x = -8; x <= 8; ++x)
        for (int y = -8; y <= 8; ++y)
            for (int z = -8; z <= 8; ++z) {
                atoms.emplace_back(kinds[k++ % kinds.size()]->Clone());
                atoms.back()->position = Vector3D{x * 2.1 + 0.3, y * 2.1 - 0.2, z * 2.1 + 0.1};
            }
    AtomHierarchy lattice(static_cast<std::uint32_t>(atoms.size()));
    for (auto const& atom : atoms) lattice.AddSphere(atom->position, atom->InteractionRadius(), atom.get());
    FlexibleSideChain::Box corner = *FlexibleSideChain::Box::Empty;
    // A box around one point away from the origin, so the query below splits only the part of the
    // tree that it touches.
    orv::kDOPs::ExtendBox(corner, Vector3D{6.0, 6.0, 6.0}, 3.0);
    // Room for all the atoms, the most a query can return, since only a bare pointer is passed on.
    std::vector<FlexibleSideChain::Hierarchy::Shape const*> split(atoms.size());
    lattice.GetBVHRoot()->CollectClashes(&corner, split.data());
    // Taken after the split, which may itself reorder the shapes. From here on the order has to
    // stay, because floating-point sums depend on the order of their terms.
    std::vector<FlexibleSideChain::Hierarchy::Shape const*> const order(lattice.GetBVHRoot()->shapesBegin,
                                                                       lattice.GetBVHRoot()->shapesEnd);

    for (int const type : {ResidueType::LYS, ResidueType::SER, ResidueType::ASN, ResidueType::TYR}) {
        SCOPED_TRACE(ResidueType(type, 0).Name());
        SideChainPtr sc = MakeSideChain(type, Chi(-65, 175, 62, -170), Chi(10, 12, 8, 15));
        sc->ClearStaticEnvironment();
        sc->AddStaticEnvironment(&lattice, calc, FlexibleSideChain::FromAtomDOP);
        std::vector<double> const near = SelfEnergies(*sc);
        // Without this the second run would add to the first and the sums could not be compared.
        sc->ClearStaticEnvironment();
        sc->AddStaticEnvironment(&lattice, &everyAtom, FlexibleSideChain::FromAtomDOP);
        std::vector<double> const every = SelfEnergies(*sc);
        ASSERT_EQ(near.size(), every.size());
        // Exact equality is meant: atoms left out must be ones that contribute exactly 0, and the
        // rest must be added in the same order.
        for (std::size_t i = 0; i < near.size(); ++i) EXPECT_EQ(near[i], every[i]) << i;
        EXPECT_NE(*std::max_element(near.begin(), near.end()), *std::min_element(near.begin(), near.end()));
    }
    EXPECT_TRUE(std::equal(order.begin(), order.end(), lattice.GetBVHRoot()->shapesBegin));
}

TEST(FlexibleSCEnergy, DisjointBoxesGiveExactlyZeroWithoutTemperatureCheck) {
    SideChainPtr a = MakeSideChain(ResidueType::LYS, Chi(-65, 175, 62, -170), Chi(10, 12, 8, 15));
    SideChainPtr far = MakeSideChain(ResidueType::LYS, Chi(-65, 175, 62, -170), Chi(10, 12, 8, 15),
                                     Vector3D{40.0, 0.0, 0.0});
    std::uint32_t const pairsBefore = FlexibleSideChain::subrotamer_ineractions_count;
    // An RT of 0 would be an error if it were looked at. Boxes that do not meet end the call
    // before that, and before any pair of conformations is counted.
    EXPECT_EQ(a->GetPairwiseEnergy(far.get(), &kContact, 0.0), 0.0);
    EXPECT_EQ(FlexibleSideChain::subrotamer_ineractions_count, pairsBefore);
    std::vector<Atom> atoms{Atom(Chemistry::Substance::Make(Chemistry::ElementInfo::C, 0.0, -1.0), Vector3D{0, 40, 0})};
    AtomHierarchy distant(1);
    Fill(distant, atoms);
    // The same early exit for a hierarchy, here with a negative RT.
    EXPECT_EQ(a->GetPairwiseEnergy(&distant, &kContact, -1.0), 0.0);

    // Without levels the box is empty and meets nothing.
    SideChainPtr gly = MakeSideChain(ResidueType::GLY, Chi(0, 0, 0, 0), Chi(0, 0, 0, 0));
    // Tried both ways round, since either partner may be the one with the empty box.
    EXPECT_EQ(gly->GetPairwiseEnergy(a.get(), &kContact, 1.0), 0.0);
    EXPECT_EQ(a->GetPairwiseEnergy(gly.get(), &kContact, 1.0), 0.0);
}

TEST(FlexibleSCEnergy, InvalidTemperature) {
    SideChainPtr a = MakeSideChain(ResidueType::LYS, Chi(-65, 175, 62, -170), Chi(10, 12, 8, 15));
    // Shifted only a little, so the boxes overlap; with boxes apart the call would return 0 and
    // never look at the temperature.
    SideChainPtr b = MakeSideChain(ResidueType::VAL, Chi(60, 0, 0, 0), Chi(10, 0, 0, 0), Vector3D{1.5, 1.0, 2.0});
    double const nan = std::numeric_limits<double>::quiet_NaN();
    // NaN belongs here because it fails RT > 0.0, while a test for RT <= 0.0 would let it through.
    for (double RT : {0.0, -0.5, nan}) {
        for (std::string const& text :
             {CaughtErrorText([&] { a->GetSelfEnergy(RT); }), CaughtErrorText([&] { a->GetPairwiseEnergy(b.get(), &kContact, RT); })}) {
            EXPECT_NE(text.find("Invalid FRM temperature"), std::string::npos) << text;
            EXPECT_NE(text.find("RT > 0.0"), std::string::npos) << text;
        }
    }
    // The failed calls must not leave a chunk held on either side chain.
    EXPECT_EQ(a->ConfChunk(), nullptr);
    EXPECT_EQ(b->ConfChunk(), nullptr);
}

TEST(FlexibleSCEnergy, FreeSelfEnergy) {
    // No width is sampled, so there is one conformation, and its free energy is just its own
    // energy.
    SideChainPtr one = MakeSideChain(ResidueType::LYS, Chi(-65, 175, 62, -170), Chi(0, 0, 0, 0));
    SetSelfEnergies(*one, 3.25, 0.0);
    EXPECT_NEAR(one->GetSelfEnergy(0.6), 3.25, 1e-12);

    SideChainPtr sc = MakeSideChain(ResidueType::LYS, Chi(-65, 175, 62, -170), Chi(10, 12, 8, 15));
    SetSelfEnergies(*sc, -4.0, 0.0);
    for (double RT : {0.1, 0.6, 25.0}) EXPECT_NEAR(sc->GetSelfEnergy(RT), -4.0, 1e-12);
    SetSelfEnergies(*sc, 1e4, -2.5e3);
    EXPECT_TRUE(std::isfinite(sc->GetSelfEnergy(1.0)));
    // The nine energies run from 1e4 down to -1e4 in steps of 2500, and at RT = 1 only the lowest
    // counts. The mean still divides by 9, which adds ln 9. The direct reference is not used
    // because exp(10000) overflows.
    EXPECT_NEAR(sc->GetSelfEnergy(1.0), -1e4 + std::log(9.0), 1e-6);
    SetSelfEnergies(*sc, 0.5, 0.25);
    EXPECT_NEAR(sc->GetSelfEnergy(0.6), FreeEnergyOf(SelfEnergies(*sc), 0.6), 1e-12);
}

// Self energies whose profile starts with the byte b and is 0 elsewhere.
std::vector<double> ProfileStartingWith(int b, std::size_t count) {
    // Picks energies that fall between two steps of the byte scale, so rounding cannot tip them
    // over. Up to 45, five times e is the magnitude plus 0.5: byte 10 gives e = 2.1 and 5e = 10.5.
    // Up to 126, 15 times the root of e is the magnitude plus 0.25. For 127 the energy lies well
    // past the last step, where the scale is capped.
    std::vector<double> energies(count, 0.0);
    int const magnitude = std::abs(b);
    double e = 0.0;
    if (magnitude <= 45)
        e = magnitude / 5.0 + 0.1;
    else if (magnitude <= 126)
        e = std::pow((magnitude + 0.25) / 15.0, 2.0);
    else
        e = 80.0;
    energies[0] = b < 0 ? -e : e;
    return energies;
}

TEST(FlexibleSCEnergy, ProfileIds) {
    SideChainPtr sc = MakeSideChain(ResidueType::LYS, Chi(-65, 175, 62, -170), Chi(10, 12, 8, 15));
    std::size_t const count = static_cast<std::size_t>(sc->GetNumberOfConformations());
    // A new side chain already has the all-zero profile, which takes id 1.
    EXPECT_EQ(sc->GetInternalEnergiesHash(), 1);
    std::vector<double> small(count, 0.1);
    sc->LoadSelfEnergies(small.data());
    EXPECT_EQ(sc->GetInternalEnergiesHash(), 1);
    // Five times 0.15 is 0.75, still below the first step, so the profile stays all zero and no
    // new id is given.
    small.assign(count, 0.15);
    sc->LoadSelfEnergies(small.data());
    EXPECT_EQ(sc->GetInternalEnergiesHash(), 1);

    // Ids are handed out in order of first appearance. The 254 non-zero bytes take 2 to 255, which
    // together with the zero profile fills the range of a one-byte id.
    int expectedId = 2;
    for (int b = -127; b <= 127; ++b) {
        if (b == 0) continue;
        std::vector<double> const energies = ProfileStartingWith(b, count);
        sc->LoadSelfEnergies(energies.data());
        ASSERT_EQ(sc->GetInternalEnergiesHash(), expectedId) << "byte " << b;
        ++expectedId;
    }
    EXPECT_EQ(sc->ProfileCount(), 255u);
    // The first profile of the loop, so it has to be found again under id 2; known profiles still
    // work when the table is full.
    std::vector<double> const known = ProfileStartingWith(-127, count);
    sc->LoadSelfEnergies(known.data());
    EXPECT_EQ(sc->GetInternalEnergiesHash(), 2);

    std::vector<double> fresh(count, 0.0);
    // Differs from the earlier profiles in its second entry, so it is new although its first byte
    // is 0.
    fresh[1] = 3.0;
    sc->LoadSelfEnergies(fresh.data());
    std::string const text = CaughtErrorText([&] { sc->GetInternalEnergiesHash(); });
    EXPECT_NE(text.find("Overflow of the internal cache capacity"), std::string::npos) << text;
    // The refused profile must not be stored, so the count stays at the limit.
    EXPECT_EQ(sc->ProfileCount(), 255u);
}

}  // namespace
