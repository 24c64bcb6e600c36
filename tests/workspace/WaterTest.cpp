// Waters: orientations of two hydrogens around a fixed oxygen, the absent orientation,
// their atoms and their energy with frames.
#include "Water.h"

#include "Elements.h"
#include "ShapesContainer.h"
#include "Substance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace {

TEST(Water, SixDefaultOrientationsWithTheirAtoms) {
    CWater water(orv::Math::Vector3D{1.0, 2.0, 3.0});
    EXPECT_EQ(water.ObjectType(), 4);
    ASSERT_EQ(water.CountRotamers(), 6);
    TUPEX::AtomInfo atoms[3];
    TRotamer* const first = water.rotamers.front();
    // A null buffer asks for the atom count alone; the same call with a buffer of at least that
    // size fills it.
    EXPECT_EQ(first->GetAtoms(nullptr), 3);
    ASSERT_EQ(first->GetAtoms(atoms), 3);
    char const* const names[3] = {" O  ", " H1 ", " H2 "};
    for (int k = 0; k < 3; ++k) EXPECT_STREQ(atoms[k].name, names[k]);
    EXPECT_DOUBLE_EQ(atoms[0].x, 1.0);
    EXPECT_FLOAT_EQ(atoms[0].charge, -0.6f);
    EXPECT_FLOAT_EQ(atoms[1].charge, 0.3f);
    EXPECT_NEAR(std::hypot(atoms[1].x - 1.0, atoms[1].y - 2.0, atoms[1].z - 3.0), 0.8, 1e-12);
    EXPECT_EQ(first->AcidType().Code, -1);
    EXPECT_EQ(first->GetAngles(nullptr, nullptr), 0);
    EXPECT_EQ(first->GetSelfEnergy(), 0.0);

    // The absent orientation is made once: the second call returns the same pointer, so the count
    // goes from 6 to 7, not 8.
    TUPEX::IRotamer* const absent = water.CreateEmptyRotamer();
    EXPECT_EQ(water.CreateEmptyRotamer(), absent);
    EXPECT_EQ(water.CountRotamers(), 7);
    EXPECT_EQ(absent->GetAtoms(nullptr), 0);
    EXPECT_EQ(absent->GetAtoms(atoms), 0);

    double const h[3] = {1.95, 2.0, 3.0};
    EXPECT_EQ(water.FixHydrogen(h), 6);
    EXPECT_EQ(water.CountRotamers(), 6);
    // Fixing the hydrogen replaces the whole list, the absent orientation included, so neither
    // earlier pointer is used from here on. Three atoms rule out the absent one, and x = 1.95
    // rules out a default, whose hydrogens lie 0.8 from the oxygen and reach x = 1.8 at most.
    for (TRotamer const* r : water.rotamers) {
        ASSERT_EQ(r->GetAtoms(atoms), 3);
        EXPECT_DOUBLE_EQ(atoms[1].x, 1.95);
    }
}

TEST(Water, FrameEnergyComesAndGoes) {
    CWater water(orv::Math::Vector3D{0.0, 0.0, 0.0});
    // Declared before the container, which is given a pointer to this atom, so that the atom
    // outlives it.
    Chemistry::Atom frameAtom(Chemistry::Substance::Make(Chemistry::ElementInfo::O, -0.5, -1),
                              orv::Math::Vector3D{0.0, 0.0, 2.7});
    orv::kDOPs::ShapesContainer<orv::kDOPs::Geometry::Tetrahedral, Chemistry::Atom*, 0> frame(1);
    frame.AddSphere(frameAtom.position, frameAtom.InteractionRadius(), &frameAtom);
    TRotamer* const r = water.rotamers.front();
    r->AddFrame(frame);
    double const added = r->GetSelfEnergy();
    EXPECT_NE(added, 0.0);
    r->RemoveFrame(frame);
    // Taking the same frame away again may leave a rounding remainder here, while adding the empty
    // frame below has to give exactly zero.
    EXPECT_NEAR(r->GetSelfEnergy(), 0.0, 1e-12);

    orv::kDOPs::ShapesContainer<orv::kDOPs::Geometry::Tetrahedral, Chemistry::Atom*, 0> none(1);
    r->AddFrame(none);
    EXPECT_EQ(r->GetSelfEnergy(), 0.0);
}

TEST(Water, UnsupportedOperationsRefuse) {
    CWater water(orv::Math::Vector3D{0.0, 0.0, 0.0});
    for (auto const& action : std::initializer_list<std::function<void()>>{
             [&] { water.CreateSpatialClone({}); },
             [&] { water.rotamers.front()->Class(); },
         }) {
        // Stays empty when the action throws nothing, so the search below finds no match and the
        // test fails. Only a thrown C string is caught; an exception of another type leaves the
        // loop and fails the test as well.
        std::string text;
        try {
            action();
        } catch (char const* raised) {
            text = raised;
        }
        EXPECT_NE(text.find("This feature has not been implemented yet"), std::string::npos);
    }
}

}  // namespace
