/*
 * Exercises plain atoms, hydrogens and oxygens built on shared substances: their text form,
 * movement, comparison, cloning, binary records, spatial states and pair energies. The fixture
 * supplies one atom of each kind, and the helpers turn an atom into text or a byte image back into
 * an atom. A recurring theme is that a derived kind carries directions besides its position, so
 * each operation has to treat both correctly.
 */
#include "Atoms.h"
#include "Elements.h"
#include "PointAt.h"
#include "SerializedImage.h"
#include "Substance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Chemistry::Atom;
using Chemistry::ElementInfo;
using Chemistry::Hydrogen;
using Chemistry::Oxygen;
using Chemistry::Substance;
using Vector = Atom::Vector;

// Write returns the length without the terminating zero, which is compared here with the string
// actually found in the buffer.
std::string Text(Atom const& atom) {
    char buffer[256];
    int const n = atom.Write(buffer);
    EXPECT_EQ(n, static_cast<int>(std::string(buffer).size()));
    return buffer;
}

// Deserialize hands over a raw pointer that the caller must own. It is null for an unknown kind,
// so callers check the result before using it.
std::unique_ptr<Atom> ReadBack(std::vector<char> const& bytes) {
    orv::deserlztn_stream ds(bytes.data(), bytes.data() + bytes.size());
    return std::unique_ptr<Atom>(Atom::Deserialize(ds));
}

// GoogleTest builds a new fixture for each test, so a test may move or alter these atoms freely.
// The substances are declared first because the atoms below are initialised from them.
struct Fixture : ::testing::Test {
    Substance const* carbon = Substance::Make(ElementInfo::C, 0, 0);
    Substance const* acceptor = Substance::Make(ElementInfo::O, -0.55, 0);
    Substance const* donor = Substance::Make(ElementInfo::H, 0.4, 0);
    Atom c{carbon, V(1, 2, 3)};
    Hydrogen h{donor, V(0.5, -1, 2), V(0, 0, 1)};
    Oxygen o{acceptor, V(-3, 4.25, 0), V(1, 0, 0), V(0, 1, 0)};
};

// The second argument of Make is the charge shown in brackets. A zero charge has its own form, "
// 0.0 ", without a sign, and an atom without a type prints X as its symbol.
TEST_F(Fixture, TextForms) {
    EXPECT_EQ(Text(c), "Atom   C [ 0.0 ]     1.000    2.000    3.000 ");
    Atom charged(Substance::Make(ElementInfo::C, -0.5, 0), V(1, 2, 3));
    EXPECT_EQ(Text(charged), "Atom   C [-0.50]     1.000    2.000    3.000 ");
    EXPECT_EQ(Text(h), "Hydrogen [+0.40]     0.500   -1.000    2.000   0.000  0.000  1.000");
    EXPECT_EQ(Text(o), "Oxygen   [-0.55]    -3.000    4.250    0.000   1.000  0.000  0.000  0.000  1.000  0.000");
    EXPECT_EQ(Text(Atom(nullptr, V(0, 0, 0))), "Atom   X [ 0.0 ]     0.000    0.000    0.000 ");
}

TEST_F(Fixture, MovementsTurnDirectionsButTranslationsDoNot) {
    orv::Math::SpatialMovement3D shift{orv::Math::Matrix3x3::Identity, V(1, 1, 1)};
    h.Move(shift);
    EXPECT_EQ(h.position, V(1.5, 0, 3));
    EXPECT_EQ(h.direction, V(0, 0, 1));

    orv::Math::Matrix3x3 quarter{};  // a quarter turn about x: y -> z, z -> -y
    quarter(0, 0) = 1;
    quarter(1, 2) = -1;
    quarter(2, 1) = 1;
    // The new y is -z and the new z is y, so position (1.5, 0, 3) goes to (1.5, -3, 0) and
    // direction (0, 0, 1) to (0, -1, 0).
    h.Rotate(quarter);
    EXPECT_EQ(h.position, V(1.5, -3, 0));
    EXPECT_EQ(h.direction, V(0, -1, 0));
    // Rotation comes before the shift: (-3, 4.25, 0) turns to (-3, 0, 4.25), then moves to (-3, 0,
    // 5.25). The reverse order would end at (-3, -1, 4.25).
    o.Move({quarter, V(0, 0, 1)});
    EXPECT_EQ(o.position, V(-3, 0, 5.25));
    EXPECT_EQ(o.directions[1], V(0, 0, 1));
    o.Translate(V(1, 0, 0));
    EXPECT_EQ(o.position, V(-2, 0, 5.25));
    EXPECT_EQ(o.directions[0], V(1, 0, 0));
}

// Comparison follows the kind of the left operand, so it is not symmetric: a hydrogen rejects a
// plain atom, while a plain atom ignores the direction of a hydrogen. The tolerance is a strict
// bound, so an exact copy fails at 0, yet an atom still equals itself there.
TEST_F(Fixture, Equality) {
    Atom plain(donor, h.position);
    EXPECT_FALSE(h.isEqual(plain, 0.1));
    EXPECT_TRUE(plain.isEqual(h, 0.1));
    Hydrogen twin = h;
    EXPECT_FALSE(twin.isEqual(h, 0));
    EXPECT_TRUE(h.isEqual(h, 0));
    EXPECT_TRUE(twin.isEqual(h, 1e-9));
    twin.direction = V(0, 0.1, 1);
    EXPECT_FALSE(twin.isEqual(h, 0.05));
    Oxygen other = o;
    other.directions[1] = V(0, 0.9, 0);
    EXPECT_TRUE(other.isEqual(o, 0.2));
    EXPECT_FALSE(other.isEqual(o, 0.09));
}

TEST_F(Fixture, RecordsRoundTrip) {
    std::vector<char> const atom = SerializedImage(c), hydrogen = SerializedImage(h), oxygen = SerializedImage(o);
    // The sizes grow by 24 bytes, one vector of three doubles, for each direction: none for the
    // atom, one for the hydrogen and two for the oxygen.
    EXPECT_EQ(atom.size(), 32u);
    EXPECT_EQ(hydrogen.size(), 56u);
    EXPECT_EQ(oxygen.size(), 80u);
    // The explicit length 3 keeps the closing zero byte in the comparison; without it the literal
    // would end at "AE".
    EXPECT_EQ(std::string(atom.data() + 29, 3), std::string("AE\0", 3));

    auto const a = ReadBack(atom);
    auto const hh = ReadBack(hydrogen);
    auto const oo = ReadBack(oxygen);
    ASSERT_TRUE(a && hh && oo);
    EXPECT_TRUE(a->isEqual(c, 1e-12));
    ASSERT_NE(hh->AsHydrogen(), nullptr);
    // Pointer equality shows that reading a record yields the existing shared substance rather
    // than a second one with equal values.
    EXPECT_EQ(hh->type, donor);
    EXPECT_TRUE(hh->isEqual(h, 1e-12));
    ASSERT_NE(oo->AsOxygen(), nullptr);
    EXPECT_TRUE(oo->isEqual(o, 1e-12));
}

TEST_F(Fixture, RecordErrors) {
    std::vector<char> hydrogen = SerializedImage(h);
    // The end mark fills the last three of the 56 bytes, so its first letter is at offset 53.
    hydrogen[53] = 'A';  // "HE" becomes "AE"
    try {
        ReadBack(hydrogen);
        FAIL();
    } catch (char const* error) {
        EXPECT_EQ(std::string(error).rfind("\n\nError: Inconsistency in the deserialization stream\n"
                                           "Assertion of \"ds.isConsistent(\"HE\")\" faild.",
                                           0),
                  0u)
            << error;
    }
    std::vector<char> unknown = SerializedImage(c);
    // The first byte selects the kind. An unknown value gives null and consumes that byte alone,
    // leaving the rest of the stream unread.
    unknown[0] = 2;
    orv::deserlztn_stream ds(unknown.data(), unknown.data() + unknown.size());
    EXPECT_EQ(Atom::Deserialize(ds), nullptr);
    EXPECT_EQ(ds.remaining(), unknown.size() - 1);

    EXPECT_THROW(SerializedImage(Atom()), char const*);
}

TEST_F(Fixture, SpatialStates) {
    // A spatial state holds just vectors, 24 bytes apiece, with no kind or type. Loading must
    // therefore use atoms of the same kinds in the same order as saving.
    std::vector<char> buffer(c.SpatialStateSize() + h.SpatialStateSize() + o.SpatialStateSize());
    EXPECT_EQ(buffer.size(), 24u + 48u + 72u);
    orv::Memory::MStream save(buffer.data(), buffer.data() + buffer.size());
    c.SaveSpatialState(save);
    h.SaveSpatialState(save);
    o.SaveSpatialState(save);
    EXPECT_EQ(save.position(), buffer.data() + buffer.size());

    Atom c2(carbon, V(0, 0, 0));
    Hydrogen h2;
    Oxygen o2;
    orv::Memory::MStream load(buffer.data(), buffer.data() + buffer.size());
    c2.LoadSpatialState(load);
    h2.LoadSpatialState(load);
    o2.LoadSpatialState(load);
    EXPECT_EQ(c2.position, c.position);
    EXPECT_EQ(h2.direction, h.direction);
    EXPECT_EQ(o2.directions[1], o.directions[1]);
}

TEST_F(Fixture, DefaultsAndAtomsWithoutType) {
    Hydrogen const hydrogen;
    Oxygen const oxygen;
    EXPECT_EQ(hydrogen.type, Substance::Make(ElementInfo::H, 0, 0));
    EXPECT_EQ(oxygen.type, Substance::Make(ElementInfo::O, 0, 0));
    Atom const untyped;
    EXPECT_EQ(untyped.type, nullptr);
    // The default position is NaN, so an atom that was never placed cannot pass for one at the
    // origin.
    EXPECT_TRUE(std::isnan(untyped.position[0]));
    EXPECT_EQ(untyped.InteractionRadius(), 0.0);
    Atom const placed(nullptr, c.position);
    EXPECT_EQ(placed.InteractionEnergy(c), 0.0);
    EXPECT_EQ(c.InteractionEnergy(placed), 0.0);
}

TEST_F(Fixture, ClonesKeepTheirKind) {
    // Cloning through the base reference shows that the copy keeps the dynamic kind. The caller
    // owns the returned pointer.
    std::unique_ptr<Atom> const copy(static_cast<Atom const&>(o).Clone());
    ASSERT_NE(copy->AsOxygen(), nullptr);
    EXPECT_TRUE(copy->isEqual(o, 1e-12));
    std::unique_ptr<Atom> const hcopy(h.Clone());
    EXPECT_NE(hcopy->AsHydrogen(), nullptr);
}

// The atoms are put 1 to 1.5 apart, close enough that an ordinary contact term would show, so the
// exact zeros mean that these pairs are left out altogether.
TEST_F(Fixture, HydrogensContributeOnlyThroughHydrogenBonds) {
    Hydrogen other(donor, V(0.5, -1, 3), V(0, 0, -1));
    Atom near_carbon(carbon, V(0.5, -1, 3.2));
    Atom plain_hydrogen(Substance::Make(ElementInfo::H, 0, 0), V(-3, 4.25, 1.5));
    EXPECT_EQ(h.InteractionEnergy(other), 0.0);
    EXPECT_EQ(h.InteractionEnergy(near_carbon), 0.0);
    EXPECT_EQ(near_carbon.InteractionEnergy(h), 0.0);
    EXPECT_EQ(plain_hydrogen.InteractionEnergy(o), 0.0);
    EXPECT_EQ(o.InteractionEnergy(plain_hydrogen), 0.0);
    // Radii grow to the hydrogen-bond window while bonds are detected.
    EXPECT_NEAR(c.InteractionRadius(), 1.68 * 1.333333333, 1e-12);
    // The two radii, 0.8 and 2.3, add up to 3.1, the outer edge of the hydrogen-bond distance
    // window.
    EXPECT_NEAR(h.InteractionRadius(), 0.8, 1e-6);
    EXPECT_NEAR(o.InteractionRadius(), 2.3, 1e-6);
    EXPECT_EQ(Atom::PwEnergyCalculator::Default->ComputeAtomAtomEnergy(&c, &near_carbon),
              c.InteractionEnergy(near_carbon));
    EXPECT_EQ(Atom::RadiusResolver::Default->ComputeAtomRadius(&o), o.InteractionRadius());
}

}  // namespace
