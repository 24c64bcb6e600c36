/*
 * Checks the geometry of built side chains against internal coordinates that the tests state on
 * their own. One table lists the expected bonds, angles, torsions and charges per residue type,
 * and it drives both the sweep over the conformations and the box test. The other tests pin single
 * rules: the valine branch at the half turn, hydrogen bond directions, the order of conformation
 * indices and the sulfur frame of cysteine. A side chain is rebuilt in place, so the last
 * BuildConformation call decides which positions the next lookups see.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FlexibleSCGeometryCheck.h"
#include "FlexibleSCLevel.h"
#include "Substance.h"

using namespace sctest;
using Chemistry::AtomId;
using Chemistry::ResidueType;

namespace {

std::vector<TypeGeometry> const& Geometries() {
    // Lysine has to stay the last entry, since the index map test takes it with back(). The number
    // after the code is how many chi levels enter the expected count: with four positive sigmas
    // lysine gives 1 + 2 * 4 = 9 conformations. A branch atom shares its sibling's chi and adds a
    // fixed offset, so with chi1 at -65 valine's CG2 is expected at -65 + 122.8 = 57.8 degrees.
    static std::vector<TypeGeometry> const table = {
        {ResidueType::GLY, 0, {}},
        {ResidueType::ALA, 0, {{" CB ", " CA ", " N  ", " C  ", 1.521, 110.4, 0, -122.5, 0}}},
        {ResidueType::VAL, 1,
         {{" CB ", " CA ", " N  ", " C  ", 1.54, 111.5, 0, -122.8, 0},
          {" CG1", " CB ", " CA ", " N  ", 1.521, 110.5, 1, 0, 0},
          {" CG2", " CB ", " CA ", " N  ", 1.521, 110.5, 1, 122.8, 0}}},
        {ResidueType::LEU, 2,
         {CommonCB(0),
          {" CG ", " CB ", " CA ", " N  ", 1.53, 116.3, 1, 0, 0},
          {" CD1", " CG ", " CB ", " CA ", 1.521, 110.7, 2, 0, 0},
          {" CD2", " CG ", " CB ", " CA ", 1.521, 110.7, 2, 122.7, 0}}},
        {ResidueType::ILE, 2,
         {{" CB ", " CA ", " N  ", " C  ", 1.54, 111.5, 0, -122.9, 0},
          {" CG2", " CB ", " CA ", " N  ", 1.521, 110.5, 1, -124.3, 0},
          {" CG1", " CB ", " CA ", " N  ", 1.53, 110.4, 1, 0, 0},
          {" CD1", " CG1", " CB ", " CA ", 1.513, 113.8, 2, 0, 0}}},
        {ResidueType::PRO, 2,
         {{" CB ", " CA ", " N  ", " C  ", 1.53, 104.0, 0, -120.1, 0},
          {" CG ", " CB ", " CA ", " N  ", 1.492, 104.5, 1, 0, 0},
          {" CD ", " CG ", " CB ", " CA ", 1.503, 106.1, 2, 0, 0.1}}},
        {ResidueType::MET, 3,
         {CommonCB(0),
          {" CG ", " CB ", " CA ", " N  ", 1.52, 114.1, 1, 0, 0.06},
          {" SD ", " CG ", " CB ", " CA ", 1.803, 112.7, 2, 0, -0.12},
          {" CE ", " SD ", " CG ", " CB ", 1.791, 100.9, 3, 0, 0.06}}},
        {ResidueType::CYS, 1, {CommonCB(0.19), {" SG ", " CB ", " CA ", " N  ", 1.808, 114.4, 1, 0, -0.19}}},
        {ResidueType::SER, 2,
         {CommonCB(0.25),
          {" OG ", " CB ", " CA ", " N  ", 1.417, 111.1, 1, 0, -0.65},
          {" HG ", " OG ", " CB ", " CA ", 0.83, 109.4, 2, 0, 0.4}}},
        {ResidueType::THR, 2,
         {{" CB ", " CA ", " N  ", " C  ", 1.54, 111.5, 0, -122.3, 0.25},
          {" CG2", " CB ", " CA ", " N  ", 1.521, 110.5, 1, -119.7, 0},
          {" OG1", " CB ", " CA ", " N  ", 1.433, 109.6, 1, 0, -0.65},
          {" HG1", " OG1", " CB ", " CA ", 0.83, 109.4, 2, 0, 0.4}}},
        {ResidueType::LYS, 4,
         {CommonCB(0),
          {" CG ", " CB ", " CA ", " N  ", 1.52, 114.1, 1, 0, 0},
          {" CD ", " CG ", " CB ", " CA ", 1.52, 111.3, 2, 0, 0},
          {" CE ", " CD ", " CG ", " CB ", 1.52, 111.3, 3, 0, 0.25},
          {" NZ ", " CE ", " CD ", " CG ", 1.489, 111.9, 4, 0, -0.3},
          {"1HZ ", " NZ ", " CE ", " CD ", 0.89, 109.5, 0, 180, 0.35},
          {"2HZ ", " NZ ", " CE ", " CD ", 0.89, 109.5, 0, 60, 0.35},
          {"3HZ ", " NZ ", " CE ", " CD ", 0.89, 109.5, 0, -60, 0.35}}},
    };
    return table;
}

TEST(FlexibleSCGeometry, EveryAtomOfEveryConformationHasItsInternalCoordinates) {
    // These values push some chis across the half turn: chi2 reaches 175 + 12 = 187 at index 2 and
    // chi4 reaches -170 - 15 = -185 at index 7, which is why torsions are compared as angle
    // differences.
    for (TypeGeometry const& g : Geometries()) CheckAllConformations(g, Chi(-65, 175, 62, -170), Chi(10, 12, 8, 15));
}

TEST(FlexibleSCGeometry, LysineIndexMapFollowsTheLevelsWithPositiveSigma) {
    TypeGeometry const& lysine = Geometries().back();
    // With chi2 not sampled, index 2 falls to chi3 and expects -70 + 11 = -59; the count drops to
    // 7.
    CheckAllConformations(lysine, Chi(180, 65, -70, 175), Chi(9, 0, 11, 13));
    // A negative sigma counts like zero, so only the main conformation is left.
    CheckAllConformations(lysine, Chi(180, 65, -70, 175), Chi(0, -2, 0, 0));
}

TEST(FlexibleSCGeometry, ValineBranchesAtOneEighty) {
    SideChainPtr sc = MakeSideChain(ResidueType::VAL, Chi(180, 0, 0, 0), Chi(0, 0, 0, 0));
    Vector3D const cb = PositionOf(*sc, " CB ");
    // A torsion on the seam may come out as 180 or -180, so CG1 is compared through
    // AngleDifference. CG2 is far from the seam and is compared directly: 180 + 122.8 = 302.8,
    // which is -57.2.
    EXPECT_NEAR(AngleDifference(Torsion(kN, kCA, cb, PositionOf(*sc, " CG1")), 180.0), 0.0, 1e-9);
    EXPECT_NEAR(Torsion(kN, kCA, cb, PositionOf(*sc, " CG2")), -57.2, 1e-9);
}

TEST(FlexibleSCGeometry, HydrogenBondDirections) {
    for (int code : {ResidueType::SER, ResidueType::THR}) {
        SideChainPtr sc = MakeSideChain(code, Chi(-60, 70, 0, 0), Chi(10, 20, 0, 0));
        char const* const oxygenName = code == ResidueType::SER ? " OG " : " OG1";
        char const* const hydrogenName = code == ResidueType::SER ? " HG " : " HG1";
        for (int index = 0; index < sc->GetNumberOfConformations(); ++index) {
            sc->BuildConformation(index);
            // Indices 0 and 1 move chi1 and leave chi2 at 70; index 2 gives 90, index 3 gives 50
            // and index 4 is the main conformation.
            double const chi2 = ExpectedChis(Chi(-60, 70, 0, 0), Chi(10, 20, 0, 0), 2, index)[1];
            auto const* oxygen = sc->FindAtom(AtomId::Raw(*reinterpret_cast<char const(*)[5]>(oxygenName)))->AsOxygen();
            auto const* hydrogen =
                sc->FindAtom(AtomId::Raw(*reinterpret_cast<char const(*)[5]>(hydrogenName)))->AsHydrogen();
            ASSERT_NE(oxygen, nullptr);
            ASSERT_NE(hydrogen, nullptr);
            Vector3D const o = oxygen->position;
            Vector3D const cb = PositionOf(*sc, " CB ");
            Vector3D const donor = (hydrogen->position - o) / Length(hydrogen->position - o);
            EXPECT_NEAR(Length(hydrogen->direction - donor), 0.0, 1e-12);
            // The hydrogen and the oxygen's two directions stand 120 degrees apart around the CB
            // to oxygen bond, so all three must turn with chi2. At index 2 their torsions are 90,
            // 210 and -30.
            Vector3D const ends[] = {hydrogen->direction, oxygen->directions[0], oxygen->directions[1]};
            double const torsions[] = {chi2, chi2 + 120, chi2 - 120};
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(Length(ends[k]), 1.0, 1e-12);
                EXPECT_NEAR(BondAngle(cb, o, o + ends[k]), 109.4, 1e-9);
                EXPECT_NEAR(AngleDifference(Torsion(kCA, cb, o, o + ends[k]), torsions[k]), 0.0, 1e-9);
            }
        }
    }
    SideChainPtr lys = MakeSideChain(ResidueType::LYS, Chi(180, 180, 180, 60), Chi(5, 5, 5, 5));
    Vector3D const nz = PositionOf(*lys, " NZ ");
    for (char const* name : {"1HZ ", "2HZ ", "3HZ "}) {
        auto const* h = lys->FindAtom(AtomId::Raw(*reinterpret_cast<char const(*)[5]>(name)))->AsHydrogen();
        ASSERT_NE(h, nullptr);
        EXPECT_NEAR(Length(h->direction - (h->position - nz) / Length(h->position - nz)), 0.0, 1e-12);
    }
}

TEST(FlexibleSCGeometry, ConformationIndexOrder) {
    SideChainPtr sc = MakeSideChain(ResidueType::LYS, Chi(-170, 60, 180, -65), Chi(10, 10, 10, 10));
    ASSERT_EQ(sc->GetNumberOfConformations(), 9);
    // Index -1 and the last index are both the main conformation.
    std::vector<Vector3D> main;
    sc->BuildConformation(-1);
    for (auto const& [name, atom] : sc->LevelAtoms()) main.push_back(atom->position);
    // Moves the atoms away first; otherwise a call for index 8 that did nothing would pass as
    // well.
    sc->BuildConformation(0);
    sc->BuildConformation(8);
    std::size_t i = 0;
    for (auto const& [name, atom] : sc->LevelAtoms()) EXPECT_EQ(atom->position, main[i++]);

    // Two levels of three samples each: index 2 is (main, chi + sigma) of the second.
    std::uint8_t samples[2] = {9, 9};
    Chemistry::FlexibleSideChain::Level const* first = sc->FirstLevel();
    Chemistry::FlexibleSideChain::Level const* third = first->next->next;
    // With at most one of the two levels off its main chi there are 1 + 2 + 2 = 5 conformations,
    // not 3 * 3 = 9. The samples start at 9, which is no valid sample, so an entry left unwritten
    // shows up.
    EXPECT_EQ(Chemistry::DecodeConformation(third, 1, 2, samples), 5);
    EXPECT_EQ(samples[0], 0);
    EXPECT_EQ(samples[1], 2);
    // The last level alone has one conformation when no deviation is allowed and three when one
    // is.
    EXPECT_EQ(Chemistry::CountConformations(third->next, 0), 1);
    EXPECT_EQ(Chemistry::CountConformations(third->next, 1), 3);
}

TEST(FlexibleSCGeometry, AtomsOfEveryConformationLieInTheBox) {
    for (TypeGeometry const& g : Geometries()) CheckBoxEnclosesAllConformations(g.code);
}

TEST(FlexibleSCGeometry, ActiveSulfurStandsOnTheMainSulfur) {
    SideChainPtr cys = MakeSideChain(ResidueType::CYS, Chi(-60, 0, 0, 0), Chi(20, 0, 0, 0));
    Vector3D const mainSG = PositionOf(*cys, " SG ");
    // Turns chi1 to -60 + 20 = -40, so the current sulfur leaves the main position. That position
    // has to be read before this call.
    cys->BuildConformation(0);
    orv::ChainBuilder frame;
    ASSERT_TRUE(cys->GetActiveSulfur(frame));
    EXPECT_EQ(frame.Origin(), mainSG);
    EXPECT_NEAR(Distance(frame.Origin(), PositionOf(*cys, " CB ")), 1.808, 1e-12);

    SideChainPtr ser = MakeSideChain(ResidueType::SER, Chi(-60, 0, 0, 0), Chi(20, 0, 0, 0));
    orv::ChainBuilder untouched;
    EXPECT_FALSE(ser->GetActiveSulfur(untouched));
    EXPECT_FALSE(untouched.isInitialized());
}

}  // namespace
