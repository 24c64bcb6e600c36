// The chain of crystal-image movements: lattice steps from crystal axes, closure movements
// from packed angles, and the chain that visits every image once.
#include "CrystalMovements.h"

#include "CaughtErrorText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using crystal_movements::Movement;
using crystal_movements::Vector;

// The angles are packed as omega, theta, phi and the translation as x, y, z. That is the order
// FromPackedAngles receives, and nothing in the types would catch two swapped values.
Movement Closure(double omega, double theta, double phi, Vector const& t) {
    double const angles[3] = {omega, theta, phi};
    double const translation[3] = {t.x, t.y, t.z};
    return crystal_movements::FromPackedAngles(angles, translation);
}

// Rotation entries never exceed 1 in size, so 1e-12 is enough for their rounding. Translations are
// sums of products with coordinates in the tens and get the wider 1e-9. The streamed index names
// the element that differs.
void ExpectSameMovement(Movement const& a, Movement const& b) {
    for (unsigned i = 0; i < 9; ++i) EXPECT_NEAR(a.rotation.e[i], b.rotation.e[i], 1e-12) << i;
    for (unsigned i = 0; i < 3; ++i) EXPECT_NEAR(a.translation[i], b.translation[i], 1e-9) << i;
}

Movement Translation(Vector const& t) { return {orv::Math::Matrix3x3::Identity, t}; }

TEST(CrystalMovements, ZeroAnglesGiveAPureTranslation) {
    Movement const m = Closure(0, 0, 0, {10, 0, 0});
    ExpectSameMovement(m, Translation({10, 0, 0}));
}

TEST(CrystalMovements, LatticeStepsVisitEveryNeighbouringCellOnce) {
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    struct Case {
        char const* name;
        double axes[3][3];
        std::vector<Vector> steps;
    };
    // Each step is relative to the cell reached before it, not to the start. In the two-axis case
    // the running sums are (10,0), (-10,0), (0,20), (10,20), (-10,20), (0,-20), (10,-20),
    // (-10,-20), so the step (10,-40) leads from -a+b to -b.
    Case const cases[] = {
        {"one axis; a short second axis ends the list", {{10, 0, 0}, {0, 0.1, 0}, {0, 0, 30}}, {{10, 0, 0}, {-20, 0, 0}}},
        {"two axes: +a, -a, +b, +a+b, -a+b, -b, +a-b, -a-b",
         {{10, 0, 0}, {0, 20, 0}, {nan, 0, 0}},
         {{10, 0, 0}, {-20, 0, 0}, {10, 20, 0}, {10, 0, 0}, {-20, 0, 0}, {10, -40, 0}, {10, 0, 0}, {-20, 0, 0}}},
        {"a NaN coordinate counts as 0", {{nan, -3, 0}, {inf, 0, 0}, {0, 0, 0}}, {{nan, -3, 0}, {-2 * nan, 6, 0}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::deque<Vector> const steps = crystal_movements::LatticeSteps(c.axes);
        ASSERT_EQ(steps.size(), c.steps.size());
        for (std::size_t k = 0; k < steps.size(); ++k)
            for (unsigned i = 0; i < 3; ++i) {
                // NaN compares unequal even to itself, so an expected NaN needs its own check;
                // EXPECT_EQ would fail on a correct result.
                if (std::isnan(c.steps[k][i]))
                    EXPECT_TRUE(std::isnan(steps[k][i]));
                else
                    EXPECT_EQ(steps[k][i], c.steps[k][i]) << k << "," << i;
            }
    }

    double three[3][3] = {{10, 0, 0}, {0, 20, 0}, {0, 0, 30}};
    std::deque<Vector> const steps = crystal_movements::LatticeSteps(three);
    // Three axes give 3 * 3 * 3 = 27 cells including the starting one, which leaves 26 to visit.
    ASSERT_EQ(steps.size(), 26u);
    // The starting cell counts as seen, so a walk that comes back to it fails just like one that
    // repeats a neighbour.
    std::vector<Vector> cells{Vector::Nill};
    Vector cell = Vector::Nill;
    for (Vector const& step : steps) {
        cell += step;
        for (Vector const& seen : cells) EXPECT_FALSE(seen == cell);
        // The axes lie along x, y and z, so each coordinate must be 0 or plus or minus its own
        // axis length. With 26 distinct cells inside that block, none can be left out.
        for (unsigned i = 0; i < 3; ++i) EXPECT_TRUE(cell[i] == 0 || std::fabs(cell[i]) == three[i][i]);
        cells.push_back(cell);
    }
}

TEST(CrystalMovements, MissingAxesAreRefused) {
    // The first axis is only about 0.54 long (the root of 0.25 + 0.04). The two long axes after it
    // do not make up for it, because a list that ends at its first axis holds nothing.
    double const axes[3][3] = {{0.5, 0.2, 0}, {10, 0, 0}, {0, 10, 0}};
    std::string const text = CaughtErrorText([&] { crystal_movements::LatticeSteps(axes); });
    EXPECT_NE(text.find("Error: Valid crystal axes are missing"), std::string::npos) << text;
    EXPECT_EQ(text.find("Assertion of"), std::string::npos) << text;
    // No axes at all (a null array from the interface) are refused alike.
    EXPECT_EQ(CaughtErrorText([&] { crystal_movements::LatticeSteps(nullptr); }), text);
}

TEST(CrystalMovements, ChainOfClosuresAndSteps) {
    Movement const c1 = Closure(120, 30, 40, {5, -3, 8});
    Movement const c2 = Closure(-75, 60, -20, {-12, 4, 1});
    std::deque<Vector> const none;

    std::deque<Movement> chain;
    // Without steps and closures there is nothing to append, and the chain must stay empty rather
    // than receive an identity movement.
    crystal_movements::AppendSymmetryMovements(none, std::vector<Movement>{}, chain);
    EXPECT_TRUE(chain.empty());

    crystal_movements::AppendSymmetryMovements(none, std::vector<Movement>{c1, c2}, chain);
    ASSERT_EQ(chain.size(), 2u);
    ExpectSameMovement(chain[0], c1);
    // The chain moves atoms from image to image, so the second link first undoes c1 and then
    // applies c2.
    ExpectSameMovement(chain[1], c1.Inverse().Then(c2));

    // One axis a and one closure C: [a, -2a, D, a, -2a] with D = C after a translation by +a.
    Vector const a{10, 0, 0};
    std::deque<Vector> const steps{a, -2.0 * a};
    chain.clear();
    crystal_movements::AppendSymmetryMovements(steps, std::vector<Movement>{c1}, chain);
    ASSERT_EQ(chain.size(), 5u);
    ExpectSameMovement(chain[0], Translation(a));
    ExpectSameMovement(chain[1], Translation(-2.0 * a));
    // After a and -2a the point stands at -a. The link therefore adds a to return to the original
    // cell before it applies c1.
    ExpectSameMovement(chain[2], Translation(a).Then(c1));
    ExpectSameMovement(chain[3], Translation(a));
    ExpectSameMovement(chain[4], Translation(-2.0 * a));

    // Walking the chain visits the closure images and their cells: after the second block
    // the point stands at C2 moved by the last cell offset.
    chain.clear();
    crystal_movements::AppendSymmetryMovements(steps, std::vector<Movement>{c1, c2}, chain);
    Vector const p{1.5, 2.5, -3.5};
    Vector walked = p;
    std::vector<Vector> visited;
    // Of the 8 stops, 0 and 1 are cells of the original, 2 is the c1 image with 3 and 4 its cells,
    // and 5 is the c2 image with 6 and 7 its cells. Steps act after the closure, so stop 3 is
    // c1(p) + a and not c1(p + a).
    for (Movement const& m : chain) visited.push_back(walked = m.Apply(walked));
    ASSERT_EQ(visited.size(), 8u);
    Vector const at_c1 = c1.Apply(p);
    Vector const at_c2 = c2.Apply(p);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_NEAR(visited[2][i], at_c1[i], 1e-9);
        EXPECT_NEAR(visited[3][i], (at_c1 + a)[i], 1e-9);
        EXPECT_NEAR(visited[5][i], at_c2[i], 1e-9);
        EXPECT_NEAR(visited[7][i], (at_c2 - a)[i], 1e-9);
    }
}

}  // namespace
