/*
 * Checks the side chains of asparagine, glutamine, aspartate and glutamate against tables of
 * expected geometry, charge and atom order. Each test builds a side chain from a backbone and chi
 * angles, steps through its conformations, and measures the atoms left in place by the latest
 * build. Besides positions, it covers the directions of the polar atoms and the place where the
 * chain builder ends. The last test takes its angles from the rotamer library and checks that the
 * energies are finite, symmetric and not all zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Elements.h"
#include "FlexibleSCGeometryCheck.h"
#include "RotLib.h"
#include "RotLibTestSupport.h"
#include "ShapesContainer.h"

using namespace sctest;
using Chemistry::Atom;
using Chemistry::ResidueType;

namespace {

// Each row names an atom, the atom it is bonded to and the two behind that, then gives bond
// length, bond angle, the number of the chi that turns it (0 for none), a torsion offset and the
// charge. ND2 of asparagine has chi 2 and offset 180, so at chi 2 = 62 its torsion is 242, the
// same as -118. The table is built on the first call and shared afterwards.
std::vector<TypeGeometry> const& Geometries() {
    static std::vector<TypeGeometry> const table = {
        {ResidueType::ASN, 2,
         {{" CB ", " CA ", " N  ", " C  ", 1.53, 110.5, 0, -123.2, 0},
          {" CG ", " CB ", " CA ", " N  ", 1.516, 112.6, 1, 0, 0.55},
          {" OD1", " CG ", " CB ", " CA ", 1.231, 120.8, 2, 0, -0.55},
          {" ND2", " CG ", " CB ", " CA ", 1.328, 116.4, 2, 180, -0.6},
          {"1HD2", " ND2", " CG ", " CB ", 0.9, 120, 0, 180, 0.3},
          {"2HD2", " ND2", " CG ", " CB ", 0.9, 120, 0, 0, 0.3}}},
        {ResidueType::GLN, 3,
         {CommonCB(0),
          {" CG ", " CB ", " CA ", " N  ", 1.52, 114.1, 1, 0, 0},
          {" CD ", " CG ", " CB ", " CA ", 1.516, 112.6, 2, 0, 0.55},
          {" OE1", " CD ", " CG ", " CB ", 1.231, 120.8, 3, 0, -0.55},
          {" NE2", " CD ", " CG ", " CB ", 1.328, 116.4, 3, 180, -0.6},
          {"1HE2", " NE2", " CD ", " CG ", 0.9, 120, 0, 180, 0.3},
          {"2HE2", " NE2", " CD ", " CG ", 0.9, 120, 0, 0, 0.3}}},
        {ResidueType::ASP, 2,
         {CommonCB(-0.16),
          {" CG ", " CB ", " CA ", " N  ", 1.516, 112.6, 1, 0, 0.36},
          {" OD1", " CG ", " CB ", " CA ", 1.249, 118.4, 2, 0, -0.6},
          {" OD2", " CG ", " CB ", " CA ", 1.249, 118.4, 2, 180, -0.6}}},
        {ResidueType::GLU, 3,
         {CommonCB(0),
          {" CG ", " CB ", " CA ", " N  ", 1.52, 114.1, 1, 0, -0.16},
          {" CD ", " CG ", " CB ", " CA ", 1.516, 112.6, 2, 0, 0.36},
          {" OE1", " CD ", " CG ", " CB ", 1.249, 118.4, 3, 0, -0.6},
          {" OE2", " CD ", " CG ", " CB ", 1.249, 118.4, 3, 180, -0.6}}},
    };
    return table;
}

// Throws on an unknown name instead of returning null, so the tests can use the result directly
// and a misspelt name ends the test with a message.
Atom const& AtomOf(FlexibleSideChain const& sc, char const* name) {
    Atom const* atom = sc.FindAtom(Name(name));
    if (atom == nullptr) throw std::runtime_error(std::string("no atom ") + name);
    return *atom;
}

// The vector must not have zero length; the callers pass bond vectors.
Vector3D Unit(Vector3D const& v) { return v / Length(v); }

TEST(FlexibleSCAmideAcid, EveryAtomOfEveryConformationHasItsInternalCoordinates) {
    // A chi of 0 puts the first oxygen cis to the atom two bonds back, the nitrogen trans.
    struct Angles {
        ChiVector chi, sigma;
    };
    // A zero width leaves its chi unsampled. For asparagine, with two chis, the first case gives 1
    // + 2 x 2 = 5 conformations and the other two give 3 each, so sampled and unsampled levels are
    // met in different orders.
    Angles const cases[] = {
        {Chi(-65, 175, 62, -170), Chi(10, 12, 8, 15)},
        {Chi(180, 0, 0, 0), Chi(0, 20, 15, 0)},
        {Chi(60, -90, -30, 90), Chi(5, 0, 30, 0)},
    };
    for (TypeGeometry const& g : Geometries()) {
        for (Angles const& c : cases) CheckAllConformations(g, c.chi, c.sigma);
        // Takes only the type, so it runs once per type and not once per set of angles.
        CheckBoxEnclosesAllConformations(g.code);
    }
}

// Atoms in the order each level registers them (which the conformation chunk follows),
// with their kind: 'O' oxygen with acceptor directions, 'H' hydrogen, '-' plain atom.
TEST(FlexibleSCAmideAcid, LevelsRegisterTheirAtomsInOrder) {
    struct Registered {
        char const* name;
        char kind;
    };
    // The outer list has one entry per level and the inner one holds that level's atoms in order.
    // The order is not the same for both amides: asparagine registers its oxygen before the
    // nitrogen, glutamine the nitrogen before the oxygen.
    struct Case {
        int code;
        std::vector<std::vector<Registered>> levels;
    };
    Case const cases[] = {
        {ResidueType::ASN, {{{" CG ", '-'}}, {{" OD1", 'O'}, {" ND2", '-'}, {"1HD2", 'H'}, {"2HD2", 'H'}}}},
        {ResidueType::GLN,
         {{{" CG ", '-'}}, {{" CD ", '-'}}, {{" NE2", '-'}, {" OE1", 'O'}, {"1HE2", 'H'}, {"2HE2", 'H'}}}},
        {ResidueType::ASP, {{{" CG ", '-'}}, {{" OD1", 'O'}, {" OD2", 'O'}}}},
        {ResidueType::GLU, {{{" CG ", '-'}}, {{" CD ", '-'}}, {{" OE1", 'O'}, {" OE2", 'O'}}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(ResidueType(c.code, 0).Name());
        SideChainPtr sc = MakeSideChain(c.code, Chi(-65, 175, 62, 0), Chi(10, 12, 8, 0));
        // A second initialisation types and registers the atoms again, in the same order.
        for (int round = 0; round < 2; ++round) {
            // The angles and widths differ from those at construction, so the repeat is a real
            // change and not the same input again.
            sc->Initialize(kN, kCA, kC, Chi(60, -90, 120, 0), Chi(0, 10, 0, 0), nullptr);
            FlexibleSideChain::Level const* level = sc->FirstLevel();
            std::size_t registered = 0;
            for (auto const& atoms : c.levels) {
                ASSERT_NE(level, nullptr);
                // Guards the index loop below, which would otherwise read past the atoms of a
                // shorter level.
                ASSERT_EQ(level->GetAtomsNumber(), atoms.size());
                for (std::size_t i = 0; i < atoms.size(); ++i) {
                    Atom const* atom = level->GetAtom(static_cast<std::uint8_t>(i));
                    // The level and the name map must lead to one and the same atom object, not to
                    // two equal ones.
                    EXPECT_EQ(atom, sc->FindAtom(Name(atoms[i].name))) << atoms[i].name;
                    EXPECT_EQ(atom->AsOxygen() != nullptr, atoms[i].kind == 'O') << atoms[i].name;
                    EXPECT_EQ(atom->AsHydrogen() != nullptr, atoms[i].kind == 'H') << atoms[i].name;
                }
                registered += atoms.size();
                level = level->next;
            }
            // The walk must use up the levels exactly; one left over means the type has more than
            // the table lists.
            EXPECT_EQ(level, nullptr);
            // The name map must hold just the atoms of the levels, so a repeated initialisation
            // may neither leave old entries behind nor add extra ones.
            EXPECT_EQ(sc->LevelAtoms().size(), registered);
        }
    }
}

TEST(FlexibleSCAmideAcid, ChargeFromCBOnAndVariantByte) {
    struct Case {
        int code;
        double charge;
    };
    Case const cases[] = {
        {ResidueType::ASN, 0.0}, {ResidueType::GLN, 0.0}, {ResidueType::ASP, -1.0}, {ResidueType::GLU, -1.0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(ResidueType(c.code, 0).Name());
        // Protonation and phosphorylation bits mean nothing to these types.
        SideChainPtr sc(FlexibleSideChain::CreateNew(ResidueType(c.code, 0x18)));
        EXPECT_EQ(sc->GetResidueType().Code, c.code);
        EXPECT_EQ(sc->GetResidueType().Variant, 0);
        sc->Initialize(kN, kCA, kC, Chi(-65, 175, 62, 0), Chi(10, 12, 8, 0), nullptr);
        // Fixed atoms are summed too, because CB is not on a level but carries charge: for
        // aspartate -0.16 + 0.36 - 0.6 - 0.6 = -1.0, which without CB would be -0.84.
        double sum = 0.0;
        for (auto const* map : {&sc->FixedAtoms(), &sc->LevelAtoms()})
            for (auto const& [name, atom] : *map) sum += atom->type->Charge();
        EXPECT_NEAR(sum, c.charge, 1e-12);
        // Cloning must not bring back the variant bits that were dropped at creation.
        SideChainPtr clone(sc->Clone(nullptr));
        EXPECT_EQ(clone->GetResidueType().Variant, 0);
    }
}

// The acids' last level works on copies of the builder; the amides' moves it onto the nitrogen.
TEST(FlexibleSCAmideAcid, BuilderIsLeftWhereTheNextLevelWouldStart) {
    // The builder should stand on the atom called end, with its second axis along the bond from
    // previous to end. For the acids that is the carboxylate carbon, not an oxygen.
    struct Case {
        int code;
        char const* end;
        char const* previous;
    };
    Case const cases[] = {{ResidueType::ASN, " ND2", " CG "},
                          {ResidueType::GLN, " NE2", " CD "},
                          {ResidueType::ASP, " CG ", " CB "},
                          {ResidueType::GLU, " CD ", " CG "}};
    for (Case const& c : cases) {
        SCOPED_TRACE(ResidueType(c.code, 0).Name());
        SideChainPtr sc = MakeSideChain(c.code, Chi(-65, 175, 62, 0), Chi(10, 12, 8, 0));
        // Starts at -1, one below the first conformation, so the builder and the atoms must agree
        // for that index as well.
        for (int index = -1; index < sc->GetNumberOfConformations(); ++index) {
            orv::ChainBuilder out;
            sc->BuildConformation(index, &out);
            // Read after the build, since the atoms move with each conformation.
            Vector3D const end = AtomOf(*sc, c.end).position;
            EXPECT_NEAR(Distance(out.Origin(), end), 0.0, 1e-12) << index;
            EXPECT_NEAR(Distance(out.SecondAxis(), Unit(end - AtomOf(*sc, c.previous).position)), 0.0, 1e-12);
        }
    }
}

// Each oxygen accepts in the plane of its group at 120 degrees to its C-O bond, cis and
// trans to the carbon two bonds back; the planar group spreads its two outer atoms by
// 360 - 2 x 118.4 (carboxylate) or 360 - 120.8 - 116.4 (amide) degrees.
TEST(FlexibleSCAmideAcid, PolarGroupDirections) {
    // The partner is the other outer atom on the same carbon. The three angles around a planar
    // centre add up to 360, so for the amides the spread is 360 - 120.8 - 116.4 = 122.8.
    struct Acceptor {
        int code;
        char const* oxygen;
        char const* carbon;
        char const* back;
        char const* partner;
        double spread;
    };
    Acceptor const acceptors[] = {
        {ResidueType::ASN, " OD1", " CG ", " CB ", " ND2", 122.8},
        {ResidueType::GLN, " OE1", " CD ", " CG ", " NE2", 122.8},
        {ResidueType::ASP, " OD1", " CG ", " CB ", " OD2", 123.2},
        {ResidueType::ASP, " OD2", " CG ", " CB ", " OD1", 123.2},
        {ResidueType::GLU, " OE1", " CD ", " CG ", " OE2", 123.2},
        {ResidueType::GLU, " OE2", " CD ", " CG ", " OE1", 123.2},
    };
    for (Acceptor const& a : acceptors) {
        SCOPED_TRACE(std::string(ResidueType(a.code, 0).Name()) + a.oxygen);
        SideChainPtr sc = MakeSideChain(a.code, Chi(-65, 175, 62, 0), Chi(10, 12, 8, 0));
        for (int index = 0; index < sc->GetNumberOfConformations(); ++index) {
            // Sets positions and directions together; the directions are measured again for each
            // conformation because they must turn with the group.
            sc->BuildConformation(index);
            Chemistry::Oxygen const* oxygen = AtomOf(*sc, a.oxygen).AsOxygen();
            ASSERT_NE(oxygen, nullptr);
            Vector3D const o = oxygen->position;
            Vector3D const c = AtomOf(*sc, a.carbon).position;
            Vector3D const back = AtomOf(*sc, a.back).position;
            for (int k = 0; k < 2; ++k) {
                Vector3D const d = oxygen->directions[k];
                EXPECT_NEAR(Length(d), 1.0, 1e-12);
                EXPECT_NEAR(BondAngle(c, o, o + d), 120.0, 1e-9);
                // Direction 0 is the cis one and direction 1 the trans one, so swapping them
                // fails. The comparison goes through AngleDifference because 180 and -180 are the
                // same angle.
                EXPECT_NEAR(AngleDifference(Torsion(back, c, o, o + d), k == 0 ? 0.0 : 180.0), 0.0, 1e-9);
            }
            EXPECT_NEAR(BondAngle(o, c, AtomOf(*sc, a.partner).position), a.spread, 1e-9);
        }
    }
    // Amide hydrogens donate along their bond from the nitrogen.
    struct Donor {
        int code;
        char const* hydrogen;
        char const* nitrogen;
    };
    Donor const donors[] = {{ResidueType::ASN, "1HD2", " ND2"},
                            {ResidueType::ASN, "2HD2", " ND2"},
                            {ResidueType::GLN, "1HE2", " NE2"},
                            {ResidueType::GLN, "2HE2", " NE2"}};
    for (Donor const& d : donors) {
        SCOPED_TRACE(d.hydrogen);
        SideChainPtr sc = MakeSideChain(d.code, Chi(-65, 175, 62, 0), Chi(10, 12, 8, 0));
        for (int index = 0; index < sc->GetNumberOfConformations(); ++index) {
            sc->BuildConformation(index);
            Chemistry::Hydrogen const* h = AtomOf(*sc, d.hydrogen).AsHydrogen();
            ASSERT_NE(h, nullptr);
            // The direction must have unit length and point from the nitrogen to the hydrogen, not
            // back.
            Vector3D const expected = Unit(h->position - AtomOf(*sc, d.nitrogen).position);
            EXPECT_NEAR(Distance(h->direction, expected), 0.0, 1e-12);
        }
    }
}

// Every rotamer of the shared library in a helical bin, with its sub-rotamers, builds and
// scores against the backbone and a neighbouring side chain with the program's energies.
TEST(FlexibleSCAmideAcid, EveryLibraryRotamerBuildsAndScores) {
    std::unique_ptr<RotamerLibrary> const library = OpenSharedLibrary(TUPEX_ROTLIB_BINARY, true);
    ASSERT_NE(library, nullptr);
    Atom::PwEnergyCalculator const* calc = Atom::PwEnergyCalculator::Default;

    std::vector<Atom> backbone = {
        {Chemistry::Substance::Make(Chemistry::ElementInfo::FromTag(7), -0.3, -1.0), kN},
        {Chemistry::Substance::Make(Chemistry::ElementInfo::C, 0.0, -1.0), kCA},
        {Chemistry::Substance::Make(Chemistry::ElementInfo::C, 0.3, -1.0), kC}};
    // The hierarchy keeps pointers to the elements of backbone, so that vector must not grow or go
    // away while frame is in use.
    orv::kDOPs::ShapesContainer<orv::kDOPs::Geometry::Tetrahedral, Atom*, 10> frame(3);
    for (Atom& atom : backbone) frame.AddSphere(atom.position, atom.InteractionRadius(), &atom);
    // Shifted by only a few angstroms, so that its atoms come within reach of the side chains
    // under test.
    SideChainPtr neighbour = MakeSideChain(ResidueType::LYS, Chi(-65, 175, 180, 180), Chi(10, 10, 10, 10),
                                           Vector3D{1.5, 2.0, 3.0});

    for (int code : {ResidueType::ASN, ResidueType::GLN, ResidueType::ASP, ResidueType::GLU}) {
        ResidueType const type(code, 0);
        SCOPED_TRACE(type.Name());
        std::int16_t count = 0;
        // The number of rotamers comes back through count, which bounds the loop below.
        RotamerInfo const* rotamers = library->GetRotamers(type, -60, -40, &count, -1);
        ASSERT_EQ(count, library->NumberOfRotamers(type));
        int const levels = ResidueType(code, 0).ChiNumberRLE();
        // Finite energies alone would also pass if nothing ever touched. These flags demand at
        // least one non-zero energy per residue type, with the backbone and with the neighbour.
        bool backboneContact = false;
        bool neighbourContact = false;
        for (int r = 0; r < count; ++r) {
            ChiVector chi, sigma;
            TakeRotamerChis(rotamers[r], 4, chi, sigma);
            SideChainPtr sc = MakeSideChain(code, chi, sigma);
            int sampling = 0;
            // Only widths of the type's own levels count, since four are taken from the library
            // whatever the type. Each positive one adds two conformations to the central one, so
            // glutamine with all three sampled has 7.
            for (int l = 0; l < levels; ++l) sampling += sigma[l] > 0 ? 1 : 0;
            ASSERT_EQ(sc->GetNumberOfConformations(), 1 + 2 * sampling) << r;
            sc->AddStaticEnvironment(&frame, calc, FlexibleSideChain::FromAtomDOP);
            for (int i = 0; i < sc->GetNumberOfConformations(); ++i) {
                EXPECT_TRUE(std::isfinite(sc->SelfEnergies()[i]));
                backboneContact = backboneContact || sc->SelfEnergies()[i] != 0.0;
            }
            EXPECT_TRUE(std::isfinite(sc->GetSelfEnergy(0.6))) << r;
            double const pair = sc->GetPairwiseEnergy(neighbour.get(), calc, 0.6);
            EXPECT_TRUE(std::isfinite(pair)) << r;
            neighbourContact = neighbourContact || pair != 0.0;
            // Swapping the two partners must not change the energy. The tolerance grows with its
            // size, as repulsive pairs can be large: for an energy of 99 it is 1e-7.
            EXPECT_NEAR(neighbour->GetPairwiseEnergy(sc.get(), calc, 0.6), pair, 1e-9 * (1.0 + std::fabs(pair)));
        }
        EXPECT_TRUE(backboneContact);
        EXPECT_TRUE(neighbourContact);
    }
}

}  // namespace
