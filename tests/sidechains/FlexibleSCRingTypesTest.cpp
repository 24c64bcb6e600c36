/*
 * Checks the geometry, charges, atom order and scoring of flexible side chains with rings or
 * planar groups: His, Phe, Tyr, Trp and Arg. Two tables kept here, one of internal coordinates and
 * one of planar shapes with closing distances, serve as the reference. Most tests make a side
 * chain, call BuildConformation(index) to move its atoms in place and then look positions up by
 * atom name, so a measurement belongs to the index built last. One test instead walks the linked
 * levels by hand and passes a single chain builder from one to the next. The last test takes its
 * chis from the rotamer library and goes on from shape to energies.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Elements.h"
#include "FlexibleSCGeometryCheck.h"
#include "FlexibleSCLevel.h"
#include "RotLib.h"
#include "RotLibTestSupport.h"
#include "ShapesContainer.h"
#include "TrigInfo.h"

using namespace sctest;
using Chemistry::Atom;
using Chemistry::AtomId;
using Chemistry::ResidueType;

namespace {

// Variant bytes of histidine. The tests below expect 4 to carry HD1, 5 to carry HE2 and 8 to carry
// both. They also try other bytes: 12 behaves like 8, while 0 and 20 behave like 5.
constexpr unsigned char HSD = 4, HSE = 5, HSP = 8;

// The first list is taken by value and extended, so one set of ring rows can be combined with
// different hydrogens. Appended rows refer to atoms that the earlier rows have already placed.
std::vector<Row> Join(std::vector<Row> rows, std::vector<Row> const& more) {
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

// The imidazole ring; the charges of the doubly protonated form come first.
std::vector<Row> HistidineRing(bool doublyProtonated) {
    // Only the charges depend on protonation; lengths, angles and torsions are shared. With both
    // hydrogens the total is 0.1 + 0.15 - 0.3 + 0.45 - 0.3 + 0.2 + 0.35 + 0.35 = 1, with one it is
    // 0.1 - 0.4 + 0.3 - 0.4 + 0.1 + 0.3 = 0.
    auto const q = [doublyProtonated](double both, double single) { return doublyProtonated ? both : single; };
    // The rows go round the ring as CG, ND1, CE1, NE2, CD2 and stop there, so the CD2-CG bond has
    // no row and its length results from the others. CE1 stands at 180 to CB, and the torsions of
    // 0 after it bend the chain back towards CG.
    return {CommonCB(q(0.1, 0)),
            {" CG ", " CB ", " CA ", " N  ", 1.497, 113.8, 1, 0, q(0.15, 0.1)},
            {" ND1", " CG ", " CB ", " CA ", 1.378, 122.7, 2, 0, q(-0.3, -0.4)},
            {" CE1", " ND1", " CG ", " CB ", 1.345, 109.0, 0, 180, q(0.45, 0.3)},
            {" NE2", " CE1", " ND1", " CG ", 1.319, 111.7, 0, 0, q(-0.3, -0.4)},
            {" CD2", " NE2", " CE1", " ND1", 1.319, 106.9, 0, 0, q(0.2, 0.1)}};
}
// HD1 and CE1 both hang on ND1 with the same reference atoms. Torsions of 0 and 180 put them in
// the ring plane on opposite sides of ND1.
Row HD1(double charge) { return {" HD1", " ND1", " CG ", " CB ", 0.93, 125.5, 0, 0, charge}; }
// The same split at NE2: CD2 takes torsion 0 and this hydrogen 180, which keeps it in the plane
// and pointing out of the ring.
Row HE2(double charge) { return {" HE2", " NE2", " CE1", " ND1", 0.93, 126.5, 0, 180, charge}; }

// A row holds the atom, its three reference atoms from nearest to farthest, bond length, bond
// angle, the number of the chi that turns it, a torsion offset and the charge. Chi number 0 means
// that the offset is the whole torsion. In Tyr, CD1 has chi 2 with offset 0 and CD2 chi 2 with
// offset 180, so at chi2 = 90 they stand at 90 and 270.
std::vector<TypeGeometry> const& RingGeometries() {
    // Built on the first call and shared afterwards, so the returned reference stays valid for the
    // whole run.
    static std::vector<TypeGeometry> const table = {
        {ResidueType::HIS, 2, Join(HistidineRing(true), {HD1(0.35), HE2(0.35)}), HSP},
        {ResidueType::HIS, 2, Join(HistidineRing(false), {HD1(0.3)}), HSD},
        {ResidueType::HIS, 2, Join(HistidineRing(false), {HE2(0.3)}), HSE},
        {ResidueType::PHE, 2,
         {CommonCB(0),
          {" CG ", " CB ", " CA ", " N  ", 1.502, 113.8, 1, 0, 0},
          {" CD1", " CG ", " CB ", " CA ", 1.384, 120.7, 2, 0, 0},
          {" CE1", " CD1", " CG ", " CB ", 1.382, 120.7, 0, 180, 0},
          {" CZ ", " CE1", " CD1", " CG ", 1.382, 120.0, 0, 0, 0},
          {" CE2", " CZ ", " CE1", " CD1", 1.37, 119.7, 0, 0, 0},
          {" CD2", " CE2", " CZ ", " CE1", 1.382, 120.3, 0, 0, 0}}},
        {ResidueType::TYR, 3,
         {CommonCB(0),
          {" CG ", " CB ", " CA ", " N  ", 1.512, 113.9, 1, 0, 0},
          {" CD2", " CG ", " CB ", " CA ", 1.389, 120.8, 2, 180, 0},
          {" CE2", " CD2", " CG ", " CB ", 1.382, 121.2, 0, 180, 0},
          {" CD1", " CG ", " CB ", " CA ", 1.389, 120.8, 2, 0, 0},
          {" CE1", " CD1", " CG ", " CB ", 1.382, 121.2, 0, 180, 0},
          {" CZ ", " CE1", " CD1", " CG ", 1.378, 119.6, 0, 0, 0.25},
          {" OH ", " CZ ", " CE1", " CD1", 1.376, 119.7, 0, 180, -0.65},
          {" HH ", " OH ", " CZ ", " CE1", 0.83, 109.4, 3, 0, 0.4}}},
        {ResidueType::TRP, 2,
         {CommonCB(0),
          {"1HB ", " CB ", " CA ", " N  ", 1.035, 111.5, 1, -101.1, 0},
          {"2HB ", " CB ", " CA ", " N  ", 1.0, 115.8, 1, 108.4, 0},
          {" CG ", " CB ", " CA ", " N  ", 1.498, 113.6, 1, 0, -0.03},
          {" CD1", " CG ", " CB ", " CA ", 1.365, 126.9, 2, 0, 0.06},
          {" NE1", " CD1", " CG ", " CB ", 1.374, 110.2, 0, 180, -0.36},
          {" HE1", " NE1", " CD1", " CG ", 0.937, 125.1, 0, 180, 0.06},
          {" CE2", " NE1", " CD1", " CG ", 1.373, 108.7, 0, 0, -0.04},
          {" CZ2", " CE2", " NE1", " CD1", 1.394, 130.0, 0, 180, 0},
          {" CD2", " CG ", " CB ", " CA ", 1.433, 126.8, 2, 180, 0.1},
          {" CE3", " CD2", " CG ", " CB ", 1.398, 134.0, 0, 0, -0.03},
          {" CZ3", " CE3", " CD2", " CG ", 1.382, 118.6, 0, 180, 0},
          {" CH2", " CZ3", " CE3", " CD2", 1.399, 121.4, 0, 0, 0}}},
        {ResidueType::ARG, 4,
         {CommonCB(0),
          {" CG ", " CB ", " CA ", " N  ", 1.52, 114.1, 1, 0, 0},
          {" CD ", " CG ", " CB ", " CA ", 1.52, 111.3, 2, 0, 0.1},
          {" NE ", " CD ", " CG ", " CB ", 1.461, 112.0, 3, 0, -0.4},
          {" HE ", " NE ", " CD ", " CG ", 0.861, 117.1, 4, 180, 0.3},
          {" CZ ", " NE ", " CD ", " CG ", 1.329, 124.2, 4, 0, 0.5},
          {" NH2", " CZ ", " NE ", " CD ", 1.326, 120, 0, 180, -0.45},
          {"1HH2", " NH2", " CZ ", " NE ", 0.86, 120, 0, 0, 0.35},
          {"2HH2", " NH2", " CZ ", " NE ", 0.86, 120, 0, 180, 0.35},
          {" NH1", " CZ ", " NE ", " CD ", 1.326, 120, 0, 0, -0.45},
          {"2HH1", " NH1", " CZ ", " NE ", 0.86, 120, 0, 180, 0.35},
          {"1HH1", " NH1", " CZ ", " NE ", 0.86, 120, 0, 0, 0.35}}},
    };
    return table;
}

TEST(FlexibleSCRingTypes, EveryAtomOfEveryConformationHasItsInternalCoordinates) {
    for (TypeGeometry const& g : RingGeometries()) {
        // Here sub-rotamers cross the wrap of the angle range: chi2 reaches 175 + 12 = 187 and,
        // for Arg, chi4 reaches -170 - 15 = -185.
        CheckAllConformations(g, Chi(-65, 175, 62, -170), Chi(10, 12, 8, 15));
        // A sigma of zero gives its chi no sub-rotamers, so this set covers levels with and
        // without them in one side chain.
        CheckAllConformations(g, Chi(180, -85, -120, 95), Chi(0, 7, 20, 0));
    }
}

// A type uses as many entries as it has chis. For Phe, with two, the last two numbers of a set
// turn nothing.
ChiVector const kChiSets[] = {Chi(-65, 90, 0, 180), Chi(62, -105, 175, -85), Chi(177, 12, -60, 65)};

SideChainPtr MakeVariant(int code, unsigned char variant, ChiVector const& chi, ChiVector const& sigma) {
    return MakeSideChain(ResidueType(code, static_cast<char>(variant)), chi, sigma);
}

// The ring-closing distance (the bond the walk never builds) and the atoms that lie in one plane.
struct RingShape {
    int code;
    unsigned char variant;
    // Both names are null for a shape without a ring. ClosingDistance then returns 0, which
    // matches the 0 in the table, and only planarity is really tested.
    char const* closingA;
    char const* closingB;
    double closing;
    // Needs at least three names, and the first three must not lie on one line, because OutOfPlane
    // takes its plane from them.
    std::vector<char const*> planar;
};

// In Phe and His the ring closes back on CG, in Tyr its two branches meet at CE2-CZ. The rows for
// Trp leave two bonds unbuilt, CD2-CE2 and CZ2-CH2, and the one shared by both rings is measured.
// Arg is listed for its planar end group alone.
std::vector<RingShape> const& RingShapes() {
    static std::vector<RingShape> const table = {
        {ResidueType::PHE, 0, " CD2", " CG ", 1.384, {" CB ", " CG ", " CD1", " CD2", " CE1", " CE2", " CZ "}},
        {ResidueType::TYR, 0, " CE2", " CZ ", 1.394, {" CB ", " CG ", " CD1", " CD2", " CE1", " CE2", " CZ ", " OH "}},
        {ResidueType::TRP, 0, " CD2", " CE2", 1.407,
         {" CB ", " CG ", " CD1", " CD2", " NE1", " HE1", " CE2", " CE3", " CZ2", " CZ3", " CH2"}},
        {ResidueType::HIS, HSP, " CD2", " CG ", 1.456,
         {" CB ", " CG ", " ND1", " HD1", " CE1", " NE2", " HE2", " CD2"}},
        {ResidueType::ARG, 0, nullptr, nullptr, 0,
         {" CD ", " NE ", " HE ", " CZ ", " NH1", " NH2", "1HH1", "2HH1", "1HH2", "2HH2"}},
    };
    return table;
}

double ClosingDistance(FlexibleSideChain const& sc, RingShape const& shape) {
    return shape.closingA == nullptr ? 0.0 : Distance(PositionOf(sc, shape.closingA), PositionOf(sc, shape.closingB));
}

// The closing distance of a side chain built without sub-rotamers.
double ClosingDistance(RingShape const& shape) {
    // Zero sigmas leave a single conformation, so the reference carries no deviation. The choice
    // of chi set does not matter, since turning the whole ring about a chi keeps its inner
    // distances.
    return ClosingDistance(*MakeVariant(shape.code, shape.variant, kChiSets[0], Chi(0, 0, 0, 0)), shape);
}

// Largest distance of the atoms from the plane through the first three.
double OutOfPlane(FlexibleSideChain const& sc, std::vector<char const*> const& names) {
    Vector3D const a = PositionOf(sc, names[0]);
    // The cross product of two edges in the plane is perpendicular to it. Scaled to length 1, its
    // dot product with an offset from the first atom is directly a distance; three atoms on a line
    // would give a zero normal and a division by zero.
    Vector3D normal = Cross(PositionOf(sc, names[1]) - a, PositionOf(sc, names[2]) - a);
    normal = normal / Length(normal);
    double largest = 0.0;
    for (char const* name : names) largest = std::max(largest, std::fabs(Dot(PositionOf(sc, name) - a, normal)));
    return largest;
}

// In every conformation the ring closes at the same distance and the planar atoms stay planar.
void CheckRingShape(FlexibleSideChain& sc, RingShape const& shape, double closing) {
    for (int index = 0; index < sc.GetNumberOfConformations(); ++index) {
        // Atoms are moved in place, so this has to come before both measurements of the index.
        sc.BuildConformation(index);
        EXPECT_NEAR(ClosingDistance(sc, shape), closing, 1e-9) << index;
        EXPECT_LT(OutOfPlane(sc, shape.planar), 1e-9) << index;
    }
}

TEST(FlexibleSCRingTypes, RingsCloseAndStayPlanarWhateverTheChis) {
    for (RingShape const& shape : RingShapes()) {
        SCOPED_TRACE(ResidueType(shape.code, static_cast<char>(shape.variant)).Name());
        double const closing = ClosingDistance(shape);
        // The table lists three decimals, so half a unit of the last one is allowed here.
        // Conformations are then held to the computed value within 1e-9, because a chi or sigma
        // must not deform the ring at all.
        EXPECT_NEAR(closing, shape.closing, 5e-4);
        for (ChiVector const& chi : kChiSets) {
            SideChainPtr sc = MakeVariant(shape.code, shape.variant, chi, Chi(9, 13, 11, 7));
            CheckRingShape(*sc, shape, closing);
        }
    }
}

// CB is among the fixed atoms and not in a level, so both maps are needed. With the levels alone
// the doubly protonated histidine would add up to 0.9 instead of 1.
double ChargeFromCB(FlexibleSideChain const& sc) {
    double sum = 0.0;
    for (auto const* map : {&sc.FixedAtoms(), &sc.LevelAtoms()})
        for (auto const& [name, atom] : *map) sum += atom->type->Charge();
    return sum;
}

TEST(FlexibleSCRingTypes, ChargeSumsFromCB) {
    struct Case {
        int code;
        unsigned char variant;
        double sum;
    };
    Case const cases[] = {
        {ResidueType::PHE, 0, 0},     {ResidueType::TYR, 0, 0},     {ResidueType::TRP, 0, -0.24},
        {ResidueType::ARG, 0, 1},     {ResidueType::HIS, 0, 0},     {ResidueType::HIS, HSD, 0},
        {ResidueType::HIS, HSE, 0},   {ResidueType::HIS, HSP, 1},   {ResidueType::HIS, 12, 1},
        {ResidueType::HIS, 20, 0},    {ResidueType::TYR, 0x10, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(ResidueType(c.code, static_cast<char>(c.variant)).Name());
        SideChainPtr sc = MakeVariant(c.code, c.variant, kChiSets[1], Chi(10, 10, 10, 10));
        EXPECT_NEAR(ChargeFromCB(*sc), c.sum, 1e-12);
        // Clone hands over ownership as a raw pointer. The temporary SideChainPtr keeps the copy
        // alive until the full statement ends, after the charges have been read.
        EXPECT_NEAR(ChargeFromCB(*SideChainPtr(sc->Clone(nullptr))), c.sum, 1e-12);
    }
}

// Searches the map backwards, by atom address instead of by name, because a level gives out only
// atom pointers.
std::string NameOf(FlexibleSideChain const& sc, Atom const* atom) {
    for (auto const& [name, registered] : sc.LevelAtoms())
        if (registered == atom) return name.Text();
    // An atom known to a level but not to the side chain's map shows up as a question mark, so the
    // order comparison fails with a readable list.
    return "?";
}

// The names of each level's atoms in the order the level registered them.
std::vector<std::vector<std::string>> RegistrationOrder(FlexibleSideChain const& sc) {
    std::vector<std::vector<std::string>> levels;
    for (auto const* level = sc.FirstLevel(); level != nullptr; level = level->next) {
        levels.emplace_back();
        for (std::uint8_t i = 0; i < level->GetAtomsNumber(); ++i)
            levels.back().push_back(NameOf(sc, level->GetAtom(i)));
    }
    return levels;
}

// The order is more than cosmetic: the conformation chunk stores coordinates in the order in which
// a level registered its atoms. A changed order would shift them under readers of the chunk.
TEST(FlexibleSCRingTypes, RegistrationOrderVariantAndCBChargeSurviveInitializeAndClone) {
    using Names = std::vector<std::vector<std::string>>;
    std::vector<std::string> const singleRing = {" ND1", " CE1", " CD2", " NE2"};
    // With one hydrogen the four ring atoms come first and the hydrogen last, so HD1 follows NE2
    // although it is bound to ND1. In the doubly protonated form each hydrogen directly follows
    // its nitrogen.
    auto const histidine = [&](char const* hydrogen) {
        std::vector<std::string> ring = singleRing;
        ring.push_back(hydrogen);
        return Names{{" CG "}, ring};
    };
    Names const doubly = {{" CG "}, {" ND1", " HD1", " CE1", " CD2", " NE2", " HE2"}};
    struct Case {
        int code;
        unsigned char variant;
        // The byte read back from the finished side chain. Histidine keeps what it was given, even
        // 12 and 20, while tyrosine turns 0x10 into 0.
        unsigned char storedVariant;
        double cbCharge;
        Names order;
    };
    Case const cases[] = {
        {ResidueType::HIS, 0, 0, 0, histidine(" HE2")},
        {ResidueType::HIS, HSD, HSD, 0, histidine(" HD1")},
        {ResidueType::HIS, HSE, HSE, 0, histidine(" HE2")},
        {ResidueType::HIS, HSP, HSP, 0.1, doubly},
        {ResidueType::HIS, 12, 12, 0.1, doubly},
        {ResidueType::HIS, 20, 20, 0, histidine(" HE2")},
        {ResidueType::PHE, 0, 0, 0, {{" CG "}, {" CD1", " CD2", " CE1", " CE2", " CZ "}}},
        {ResidueType::TYR, 0x10, 0, 0, {{" CG "}, {" CD1", " CD2", " CE1", " CE2", " CZ "}, {" OH ", " HH "}}},
        {ResidueType::TRP, 0, 0, 0,
         {{" CG ", "1HB ", "2HB "}, {" CD1", " NE1", " HE1", " CD2", " CE2", " CE3", " CZ2", " CZ3", " CH2"}}},
        {ResidueType::ARG, 0, 0, 0,
         {{" CG "}, {" CD "}, {" NE "}, {" HE ", " CZ ", " NH1", "1HH1", "2HH1", " NH2", "1HH2", "2HH2"}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(ResidueType(c.code, static_cast<char>(c.variant)).Name());
        SideChainPtr sc = MakeVariant(c.code, c.variant, kChiSets[0], Chi(10, 10, 10, 10));
        // Initializing again with other chis, and with zero sigmas on the first and third, must
        // neither register atoms twice nor drop those of a level without sub-rotamers.
        sc->Initialize(kN, kCA, kC, kChiSets[2], Chi(0, 5, 0, 5), nullptr);
        SideChainPtr const clone(sc->Clone(nullptr));
        for (FlexibleSideChain const* s : {sc.get(), clone.get()}) {
            EXPECT_EQ(s->GetResidueType().Code, c.code);
            EXPECT_EQ(s->GetResidueType().Variant, c.storedVariant);
            EXPECT_EQ(RegistrationOrder(*s), c.order);
            EXPECT_EQ(s->FindAtom(AtomId::CB)->type->Charge(), c.cbCharge);
        }
    }
}

// Where the builder stands after each level: its origin, the atom before it and the one
// before that.
TEST(FlexibleSCRingTypes, BuilderAfterEachLevel) {
    struct Frame {
        char const* origin;
        char const* previous;
        char const* before;
    };
    struct Case {
        int code;
        unsigned char variant;
        std::vector<Frame> frames;
    };
    // The builder need not stop at the atom registered last: the ring level of Trp ends on CZ2
    // although CH2 closes its list. The ring level of Tyr already ends on OH, which belongs to the
    // next level, and that level leaves the builder there.
    Case const cases[] = {
        {ResidueType::HIS, HSP, {{" CG ", " CB ", " CA "}, {" NE2", " CE1", " ND1"}}},
        {ResidueType::HIS, HSD, {{" CG ", " CB ", " CA "}, {" NE2", " CE1", " ND1"}}},
        {ResidueType::PHE, 0, {{" CG ", " CB ", " CA "}, {" CE2", " CZ ", " CE1"}}},
        {ResidueType::TYR, 0, {{" CG ", " CB ", " CA "}, {" OH ", " CZ ", " CE1"}, {" OH ", " CZ ", " CE1"}}},
        {ResidueType::TRP, 0, {{" CG ", " CB ", " CA "}, {" CZ2", " CE2", " NE1"}}},
        {ResidueType::ARG, 0,
         {{" CG ", " CB ", " CA "}, {" CD ", " CG ", " CB "}, {" NE ", " CD ", " CG "}, {" NH1", " CZ ", " NE "}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(ResidueType(c.code, static_cast<char>(c.variant)).Name());
        SideChainPtr sc = MakeVariant(c.code, c.variant, kChiSets[1], Chi(10, 10, 10, 10));
        orv::ChainBuilder builder;
        // Levels need a starting frame. Each one then continues from where the previous level left
        // this same builder, so they have to be built in list order.
        sc->GetMainSeed(builder);
        std::size_t k = 0;
        for (auto* level = sc->FirstLevel(); level != nullptr; level = level->next, ++k) {
            // Stops the test before frames is indexed past its end. The count check after the loop
            // covers the opposite case of too few levels.
            ASSERT_LT(k, c.frames.size());
            level->BuildConformation(builder, 1);
            Frame const& f = c.frames[k];
            Vector3D const origin = PositionOf(*sc, f.origin);
            EXPECT_EQ(builder.Origin(), origin) << k;
            // A probe placed from the builder measures its frame.
            Vector3D const probe = builder.BuildNextPoint(1.0, Chemistry::Deci(1000), Chemistry::Deci(300));
            // Deci counts tenths of a degree, so 1000 and 300 mean a bond angle of 100 and a
            // torsion of 30. The angle depends on the origin and the atom before it, the torsion
            // on the third atom as well, so together they fix the frame.
            EXPECT_NEAR(BondAngle(PositionOf(*sc, f.previous), origin, probe), 100.0, 1e-9) << k;
            EXPECT_NEAR(Torsion(PositionOf(*sc, f.before), PositionOf(*sc, f.previous), origin, probe), 30.0, 1e-9)
                << k;
        }
        EXPECT_EQ(k, c.frames.size());
    }
}

// Returns null both when no atom has this name and when the atom is not of the Hydrogen kind,
// which is the only one with a direction.
Chemistry::Hydrogen const* HydrogenName(FlexibleSideChain const& sc, char const* name) {
    Atom const* atom = sc.FindAtom(Name(name));
    return atom != nullptr ? atom->AsHydrogen() : nullptr;
}

TEST(FlexibleSCRingTypes, DonorDirectionsAlongTheBonds) {
    struct Case {
        int code;
        unsigned char variant;
        std::vector<std::pair<char const*, char const*>> donors;  // hydrogen, heavy atom
    };
    Case const cases[] = {
        {ResidueType::HIS, HSP, {{" HD1", " ND1"}, {" HE2", " NE2"}}},
        {ResidueType::HIS, HSD, {{" HD1", " ND1"}}},
        {ResidueType::HIS, HSE, {{" HE2", " NE2"}}},
        {ResidueType::TRP, 0, {{" HE1", " NE1"}}},
        {ResidueType::TYR, 0, {{" HH ", " OH "}}},
        {ResidueType::ARG, 0,
         {{" HE ", " NE "}, {"1HH1", " NH1"}, {"2HH1", " NH1"}, {"1HH2", " NH2"}, {"2HH2", " NH2"}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(ResidueType(c.code, static_cast<char>(c.variant)).Name());
        SideChainPtr sc = MakeVariant(c.code, c.variant, kChiSets[2], Chi(10, 10, 10, 10));
        for (int index = 0; index < sc->GetNumberOfConformations(); ++index) {
            sc->BuildConformation(index);
            for (auto const& [hydrogen, heavy] : c.donors) {
                Chemistry::Hydrogen const* h = HydrogenName(*sc, hydrogen);
                ASSERT_NE(h, nullptr) << hydrogen;
                Vector3D const bond = h->position - PositionOf(*sc, heavy);
                // The direction must be the unit vector from the heavy atom to the hydrogen.
                // Measuring the length of the difference also catches a reversed sign, which would
                // give 2.
                EXPECT_NEAR(Length(h->direction - bond / Length(bond)), 0.0, 1e-12) << hydrogen << " " << index;
            }
        }
    }
    // The CB hydrogens of tryptophan carry no direction.
    SideChainPtr trp = MakeSideChain(ResidueType::TRP, kChiSets[0], Chi(0, 0, 0, 0));
    EXPECT_EQ(HydrogenName(*trp, "1HB "), nullptr);
    EXPECT_EQ(HydrogenName(*trp, "2HB "), nullptr);
}

// The two side chains differ in chi3 alone, 0 against 180, so whatever differs between them is due
// to the hydroxyl torsion.
TEST(FlexibleSCRingTypes, TyrosineHydroxylOxygenFollowsOnlyTheRing) {
    ChiVector const sigma = Chi(10, 10, 30, 0);
    SideChainPtr a = MakeSideChain(ResidueType::TYR, Chi(-65, 95, 0, 0), sigma);
    SideChainPtr b = MakeSideChain(ResidueType::TYR, Chi(-65, 95, 180, 0), sigma);
    auto const* oa = a->FindAtom(Name(" OH "))->AsOxygen();
    auto const* ob = b->FindAtom(Name(" OH "))->AsOxygen();
    ASSERT_NE(oa, nullptr);
    ASSERT_NE(ob, nullptr);
    // Exact equality is meant: chi3 must not enter the computation of this position at all.
    EXPECT_EQ(oa->position, ob->position);
    // Half a turn moves the hydrogen across the CZ-OH axis by 2 * 0.83 * sin(109.4) = 1.57, well
    // above the limit.
    EXPECT_GT(Distance(PositionOf(*a, " HH "), PositionOf(*b, " HH ")), 1.0);
    EXPECT_GT(Length(oa->directions[0] - ob->directions[0]), 1.0);

    // The hydroxyl's sub-rotamers (indices 4 and 5) leave OH where the main conformation has it.
    ASSERT_EQ(a->GetNumberOfConformations(), 7);
    // Taken as copies, since oa points to a live atom that BuildConformation rewrites. CZ and CE1
    // are not read again in the loop, which is valid because indices 4 to 6 leave the ring in its
    // main place.
    Vector3D const mainOH = oa->position;
    Vector3D const cz = PositionOf(*a, " CZ ");
    Vector3D const ce1 = PositionOf(*a, " CE1");
    // Index 6, the last, is the main conformation and is checked by the same rule as the two
    // sub-rotamers.
    for (int index : {4, 5, 6}) {
        a->BuildConformation(index);
        EXPECT_EQ(oa->position, mainOH);
        double const chi3 = ExpectedChis(Chi(-65, 95, 0, 0), sigma, 3, index)[2];
        Vector3D const ends[] = {HydrogenName(*a, " HH ")->direction, oa->directions[0], oa->directions[1]};
        // The hydrogen and the two directions of the oxygen are spread evenly about the CZ-OH
        // bond. In the main conformation chi3 is 0, so they stand at 0, 120 and -120.
        double const torsions[] = {chi3, chi3 + 120, chi3 - 120};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(Length(ends[k]), 1.0, 1e-12);
            EXPECT_NEAR(BondAngle(cz, mainOH, mainOH + ends[k]), 109.4, 1e-9);
            EXPECT_NEAR(AngleDifference(Torsion(ce1, cz, mainOH, mainOH + ends[k]), torsions[k]), 0.0, 1e-9);
        }
    }
}

// Both hydrogens and CG turn with chi1, so the angles between them are constants of the rows. For
// 1HB, cos = cos(111.5) * cos(113.6) + sin(111.5) * sin(113.6) * cos(101.1) = -0.017, which is
// 91.0 degrees.
TEST(FlexibleSCRingTypes, TryptophanCBHydrogensKeepTheirAnglesToCG) {
    for (ChiVector const& chi : kChiSets) {
        SideChainPtr trp = MakeSideChain(ResidueType::TRP, chi, Chi(0, 0, 0, 0));
        Vector3D const cb = PositionOf(*trp, " CB ");
        Vector3D const cg = PositionOf(*trp, " CG ");
        Vector3D const hb1 = PositionOf(*trp, "1HB ");
        Vector3D const hb2 = PositionOf(*trp, "2HB ");
        EXPECT_NEAR(BondAngle(hb1, cb, cg), 91.0, 0.05);
        EXPECT_NEAR(BondAngle(hb2, cb, cg), 94.9, 0.05);
        EXPECT_NEAR(BondAngle(hb1, cb, hb2), 124.7, 0.05);
    }
}

using AtomHierarchy = orv::kDOPs::ShapesContainer<orv::kDOPs::Geometry::Tetrahedral, Atom*, 10>;

// Every library rotamer of a backbone bin is built in all its sub-rotamers, keeps its ring
// shape there, and is scored against fixed atoms and against a neighbouring side chain.
TEST(FlexibleSCRingTypes, EveryLibraryRotamerBuildsAndScores) {
    auto const library = OpenSharedLibrary(TUPEX_ROTLIB_BINARY, true);
    Chemistry::Substance const* carbon = Chemistry::Substance::Make(Chemistry::ElementInfo::C, 0.0, -1.0);
    Chemistry::Substance const* oxygen = Chemistry::Substance::Make(Chemistry::ElementInfo::O, -0.5, -1.0);
    // The hierarchy is given pointers into this vector. It is declared first, so it outlives the
    // hierarchy, and it must not grow once the spheres are added.
    std::vector<Atom> frame = {Atom(carbon, {3.0, 2.0, 1.5}), Atom(oxygen, {2.5, 3.0, -1.0}),
                               Atom(carbon, {-1.5, 3.5, 2.0})};
    AtomHierarchy environment(10);
    for (Atom& atom : frame) environment.AddSphere(atom.position, atom.InteractionRadius(), &atom);
    SideChainPtr neighbour = MakeSideChain(ResidueType::LYS, Chi(180, 180, 180, 180), Chi(10, 10, 10, 10),
                                           Vector3D{4.0, 3.0, 2.0});
    double const RT = 0.6;
    for (RingShape const& shape : RingShapes()) {
        ResidueType const type(shape.code, static_cast<char>(shape.variant));
        SCOPED_TRACE(type.Name());
        std::int16_t count = 0;
        // Rotamers are requested with variant 0 while the side chain is built with the variant of
        // the shape, so the doubly protonated histidine uses the plain histidine entries.
        RotamerInfo const* rotamers = library->GetRotamers(ResidueType(shape.code, 0), -65.0, -40.0, &count, -1);
        // Without rotamers the loop below would check nothing, so an empty answer ends the test.
        ASSERT_GT(count, 0);
        double const closing = ClosingDistance(shape);
        bool touching = false;
        for (int r = 0; r < count; ++r) {
            // Starting values for TakeRotamerChis. The third chi begins at 180 with a sigma of 10;
            // in tyrosine that is the hydroxyl torsion.
            ChiVector chi = Chi(0, 0, 180, 0);
            ChiVector sigma = Chi(0, 0, 10, 0);
            TakeRotamerChis(rotamers[r], type.ChiNumberRLE(), chi, sigma);
            SideChainPtr sc = MakeSideChain(type, chi, sigma);
            // The reference distance came from a different chi set, so library chis and sigmas are
            // also shown to leave the ring unchanged.
            CheckRingShape(*sc, shape, closing);
            EXPECT_TRUE(std::isfinite(sc->AddStaticEnvironment(&environment, Atom::PwEnergyCalculator::Default,
                                                               FlexibleSideChain::FromAtomDOP)));
            EXPECT_TRUE(std::isfinite(sc->GetSelfEnergy(RT)));
            double const pair = sc->GetPairwiseEnergy(neighbour.get(), Atom::PwEnergyCalculator::Default, RT);
            EXPECT_TRUE(std::isfinite(pair)) << r;
            touching = touching || pair != 0.0;
        }
        // A pair energy of zero is finite too. At least one rotamer of each type has to interact
        // with the neighbour, or the finite checks would say nothing about scoring.
        EXPECT_TRUE(touching);
    }
}

}  // namespace
