/*
 * Checks the energy between a donor hydrogen and an acceptor oxygen against distance, angles,
 * charges and the adjustable criterion. Inside the window the bond energy applies; outside it the
 * result must equal the plain van der Waals value, which the fixture computes separately from the
 * energy table. The criterion is global state, so it is restored after each test.
 */
#include "Atoms.h"
#include "Elements.h"
#include "PointAt.h"
#include "HBond.h"
#include "PairEnergy.h"
#include "Substance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Chemistry::Atom;
using Chemistry::ElementInfo;
using Chemistry::Hydrogen;
using Chemistry::Oxygen;
using Chemistry::Substance;
using Vector = Atom::Vector;

constexpr double kDeg = 0.017453292519943295;

// An acceptor at the origin looking along +x (first direction) and +y (second), and a
// donor on the x axis whose direction points back at the oxygen.
struct HydrogenBond : ::testing::Test {
    Substance const* acceptor = Substance::Make(ElementInfo::O, -0.55, 0);
    Substance const* donor = Substance::Make(ElementInfo::H, 0.4, 0);
    Oxygen o{acceptor, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)};

    // The donor is meant to sit on the +x axis. A tilt of 0 gives direction (-1, 0, 0), straight
    // at the oxygen, and other values turn it away by that many degrees in the xy plane.
    Hydrogen DonorAt(Vector const& position, double tiltDegrees = 0) const {
        return Hydrogen(donor, position, V(-std::cos(tiltDegrees * kDeg), std::sin(tiltDegrees * kDeg), 0));
    }
    // The table is addressed by squared distance, hence the dot product without a square root.
    double Vdw(Hydrogen const& h) const {
        Vector const d = h.position - o.position;
        return Chemistry::EnergyTable::Item(acceptor, donor)->Energy(static_cast<float>(Dot(d, d)));
    }
    // Without this reset, a criterion changed by one test would carry over into the next.
    void TearDown() override { Chemistry::SetupHBondCriterion(20, 2.3, 0.8, 30, 30); }
};

TEST_F(HydrogenBond, IdealGeometry) {
    Hydrogen const h = DonorAt(V(2.3, 0, 0));
    double const e = h.InteractionEnergy(o);
    // Strength times both charges: 20 * 0.4 * -0.55 = -4.4.
    EXPECT_NEAR(e, -4.4, 1e-5);
    EXPECT_LT(e, -4.4);  // the radial factor slightly exceeds 1 at the optimum
    EXPECT_EQ(o.InteractionEnergy(h), e);
    EXPECT_EQ(Chemistry::GetHBondEnergy(&o, &h), e);
}

TEST_F(HydrogenBond, OutsideTheDistanceWindowOnlyVanDerWaals) {
    // The window is 2.3 ± 0.8. Its edges 1.5 and 3.1 already count as outside, while 3.0 below is
    // still inside.
    for (double d : {1.5, 3.1, 3.2}) {
        Hydrogen const h = DonorAt(V(d, 0, 0));
        EXPECT_EQ(Chemistry::GetHBondEnergy(&o, &h), Vdw(h)) << d;
    }
    Hydrogen const inside = DonorAt(V(3.0, 0, 0));
    EXPECT_LT(Chemistry::GetHBondEnergy(&o, &inside), Vdw(inside));
}

TEST_F(HydrogenBond, HydrogenAngleLimit) {
    Hydrogen const beyond = DonorAt(V(2.3, 0, 0), 31);
    EXPECT_EQ(Chemistry::GetHBondEnergy(&o, &beyond), Vdw(beyond));
    Hydrogen const within = DonorAt(V(2.3, 0, 0), 29);
    double const e = Chemistry::GetHBondEnergy(&o, &within);
    EXPECT_LT(e, Vdw(within));
    // One degree inside the 30 degree limit the bond has mostly faded, so the energy stays above
    // half the optimum, -2.2.
    EXPECT_GT(e, -4.4 * 0.5);
    Hydrogen const away(donor, V(2.3, 0, 0), V(1, 0, 0));
    EXPECT_EQ(Chemistry::GetHBondEnergy(&o, &away), Vdw(away));
}

TEST_F(HydrogenBond, SecondOxygenDirection) {
    Hydrogen const above(donor, V(0, 2.3, 0), V(0, -1, 0));
    EXPECT_NEAR(Chemistry::GetHBondEnergy(&o, &above), -4.4, 1e-5);
    // The donor points at the oxygen, but neither oxygen direction, +x or +y, faces it from -y, so
    // no bond forms.
    Hydrogen const behind(donor, V(0, -2.3, 0), V(0, 1, 0));
    EXPECT_EQ(Chemistry::GetHBondEnergy(&o, &behind), Vdw(behind));
}

TEST_F(HydrogenBond, SameSignChargesRepel) {
    Hydrogen const h(Substance::Make(ElementInfo::H, -0.4, 0), V(2.3, 0, 0), V(-1, 0, 0));
    // The sign follows the charge product: 20 * -0.4 * -0.55 = +4.4.
    EXPECT_NEAR(Chemistry::GetHBondEnergy(&o, &h), 4.4, 1e-5);
}

TEST_F(HydrogenBond, CriterionSetup) {
    Hydrogen const h = DonorAt(V(2.3, 0, 0));
    // A strength of 0 only switches detection off. The stored strength of 20 is kept and returned,
    // and the other arguments are ignored.
    EXPECT_EQ(Chemistry::SetupHBondCriterion(0, 1, 1, 1, 1), 20.0);
    EXPECT_FALSE(Chemistry::CurrentHBondCriterion().detect);
    EXPECT_EQ(h.InteractionEnergy(o), 0.0);
    EXPECT_EQ(o.InteractionEnergy(h), o.Atom::InteractionEnergy(h));
    EXPECT_NEAR(o.InteractionRadius(), 1.30 * 1.333333333, 1e-12);
    EXPECT_EQ(Chemistry::CurrentHBondCriterion().dc[2], 2.3f);  // kept while off

    EXPECT_EQ(Chemistry::SetupHBondCriterion(10, 2.3, 0.8, 30, 30), 10.0);
    // Half the strength gives half the energy: 10 * 0.4 * -0.55 = -2.2.
    EXPECT_NEAR(h.InteractionEnergy(o), -2.2, 1e-5);

    Chemistry::SetupHBondCriterion(20, 2.3, 0.8, 20, 40);
    Chemistry::HBondCriterion const& hb = Chemistry::CurrentHBondCriterion();
    EXPECT_FLOAT_EQ(hb.angH[0], static_cast<float>(std::cos(20 * kDeg)));
    EXPECT_FLOAT_EQ(hb.angO[0], static_cast<float>(std::cos(40 * kDeg)));
    // The second entry is the reciprocal of the span between the limit's cosine and 1, the cosine
    // at perfect alignment.
    EXPECT_FLOAT_EQ(hb.angO[1], 1 / (1 - static_cast<float>(std::cos(40 * kDeg))));
    // The outer edge is stored squared, (2.3 + 0.8)², and the last entry is the reciprocal of the
    // squared half-width, 1 / 0.8².
    EXPECT_FLOAT_EQ(hb.dc[0], 3.1f * 3.1f);
    EXPECT_FLOAT_EQ(hb.dc[5], 1 / 0.64f);
}

}  // namespace
