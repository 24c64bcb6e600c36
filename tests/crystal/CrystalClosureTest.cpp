/*
 * Checks the chain from cell edges and angles to the set of crystal movements, one stage per group
 * of tests. ComputeCrystalPeriod gives a matrix whose columns are the cell vectors, its inverse
 * serves as the scale matrix that turns Cartesian into fractional coordinates, the lookup turns a
 * group name into Cartesian movements about a centre, and ComputeCrystalSymmetryOperators adds the
 * lattice neighbours of each. The expected values are worked out by geometry, and failures are
 * compared through the text that CaughtErrorText returns.
 */
#include "CrystalCell.h"
#include "CrystalSymOps.h"
#include "SpaceGroupLookup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "CaughtErrorText.h"
#include "CmnDef.h"
#include "ConsoleCapture.h"
#include "RotationPacking.h"

namespace {

using orv::Math::Matrix3x3;
using orv::Math::SpatialMovement3D;
using orv::Math::Vector3D;

bool Contains(std::string const& text, std::string const& part) { return text.find(part) != std::string::npos; }

Matrix3x3 Diagonal(double x, double y, double z) {
    Matrix3x3 m{};
    m(0, 0) = x;
    m(1, 1) = y;
    m(2, 2) = z;
    return m;
}

Vector3D Column(Matrix3x3 const& m, unsigned j) { return Vector3D{{m(0, j), m(1, j), m(2, j)}}; }

double AngleDegrees(Vector3D const& u, Vector3D const& v) {
    return std::acos(Dot(u, v) / (u.Length() * v.Length())) * orv::Math::kRadiansToDegrees;
}

// Compares the nine elements in storage order; a tolerance of 0 demands equal values.
void ExpectNear(Matrix3x3 const& actual, Matrix3x3 const& expected, double tolerance) {
    for (unsigned i = 0; i < 9; ++i) EXPECT_NEAR(actual.e[i], expected.e[i], tolerance) << "element " << i;
}

TEST(CrystalCell, PeriodColumnsAreTheCellVectors) {
    Matrix3x3 const cubic = Chemistry::ComputeCrystalPeriod(10, 20, 30, 90, 90, 90);
    ExpectNear(cubic, Diagonal(10, 20, 30), 1e-12);
    ExpectNear(orv::Math::InverseMatrix(cubic), Diagonal(0.1, 0.05, 1.0 / 30), 1e-15);

    Matrix3x3 const hexagonal = Chemistry::ComputeCrystalPeriod(50, 50, 70, 90, 90, 120);
    // The second cell vector has length 50 and stands at 120 degrees to the first, so its x is 50
    // cos 120 = -25 and its y is 50 sin 120 = 25 sqrt(3), about 43.3.
    EXPECT_NEAR(hexagonal(0, 1), -25, 1e-12);
    EXPECT_NEAR(hexagonal(1, 1), 25 * std::sqrt(3.0), 1e-12);
    // Only the third column is compared: both matrices are filled row by row with zeros in the
    // other two.
    ExpectNear(Matrix3x3{{0, 0, hexagonal(0, 2), 0, 0, hexagonal(1, 2), 0, 0, hexagonal(2, 2)}},
               Matrix3x3{{0, 0, 0, 0, 0, 0, 0, 0, 70}}, 1e-12);

    struct Cell {
        double a, b, c, alpha, beta, gamma;
    };
    Cell const triclinic[] = {{27.3, 31.9, 34.2, 88.5, 108.3, 111.9},
                              {12, 15, 19, 90, 101.5, 90},
                              {40, 41, 42, 75, 90, 95},
                              {8, 9, 10, 60, 60, 60}};
    for (Cell const& cell : triclinic) {
        Matrix3x3 const p =
            Chemistry::ComputeCrystalPeriod(cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma);
        Vector3D const a = Column(p, 0), b = Column(p, 1), c = Column(p, 2);
        // The first cell vector lies on x and the second in the xy plane. These elements have to
        // be exact zeros, not merely small ones, hence no tolerance.
        EXPECT_EQ(p(1, 0), 0.0);
        EXPECT_EQ(p(2, 0), 0.0);
        EXPECT_EQ(p(2, 1), 0.0);
        EXPECT_NEAR(a.Length(), cell.a, 1e-10);
        EXPECT_NEAR(b.Length(), cell.b, 1e-10);
        EXPECT_NEAR(c.Length(), cell.c, 1e-10);
        EXPECT_NEAR(AngleDegrees(b, c), cell.alpha, 1e-9);
        EXPECT_NEAR(AngleDegrees(a, c), cell.beta, 1e-9);
        EXPECT_NEAR(AngleDegrees(a, b), cell.gamma, 1e-9);
    }
}

TEST(CrystalCell, ImpossibleCellsRaiseErrorTexts) {
    struct Case {
        double a, b, c, alpha, beta, gamma;
        char const* message;
    };
    // Angles of 30, 90 and 60 put the third vector flat in the plane of the other two (cos 30 /
    // sin 60 = 1), so the cell has no volume. With 10, 10 and 60, gamma exceeds alpha + beta, and
    // the in-plane part of the third vector would be sqrt(0.985^2 + 0.569^2) = 1.14 times its
    // length. Three angles of 130 add up to more than 360.
    Case const cases[] = {
        {10, 10, 10, 90, 90, 0, "Invalid gamma angle"},
        {10, 10, 10, 90, 90, -30, "Invalid gamma angle"},
        {10, 10, 10, 30, 90, 60, "Invalid crystal angles: sin_theta = 1"},
        {10, 10, 10, 10, 10, 60, "Invalid CRYST1 record: sin_theta = 1.1"},
        {10, 10, 10, 130, 130, 130, "Invalid CRYST1 record: sin_theta = -1.5"},
        {0, 10, 10, 90, 90, 90, "Invalid crystal cell edges: a = 0, b = 10, c = 10"},
        {10, -10, 10, 90, 90, 90, "Invalid crystal cell edges"},
        {10, 10, NAN, 90, 90, 90, "Invalid crystal cell edges"},
        {INFINITY, 10, 10, 90, 90, 90, "Invalid crystal cell edges"},
    };
    // A cell that gives no crystal is the input's fault: the text is the sentence alone.
    for (Case const& c : cases) {
        std::string const text = CaughtErrorText(
            [&] { Chemistry::ComputeCrystalPeriod(c.a, c.b, c.c, c.alpha, c.beta, c.gamma); });
        EXPECT_TRUE(Contains(text, std::string("\n\nError: ") + c.message)) << text;
        EXPECT_FALSE(Contains(text, "Assertion of")) << text;
        EXPECT_TRUE(Contains(text, "\nfile \"CrystalSymOps\" line ")) << text;
    }
}

// The rotation part holds the Cartesian-to-fractional matrix, hence 1 / edge on the diagonal and
// not the edge itself.
SpatialMovement3D CubicCell(double edge) { return SpatialMovement3D{Diagonal(1 / edge, 1 / edge, 1 / edge), Vector3D::Nill}; }

SpatialMovement3D Fractional(Matrix3x3 const& rotation, double tx, double ty, double tz) {
    return SpatialMovement3D{rotation, Vector3D{{tx, ty, tz}}};
}

// The operator takes the centre (1, 2, 3) to (-1, 2, -3), which is (-0.2, 0, -0.6) cells away.
// Only z is more than half a cell off, so one edge of 10 is added there: the image ends at z = 7,
// an offset of 0.4.
TEST(SpaceGroupLookup, ImageOfTheCentreLandsWithinHalfACell) {
    Vector3D const centre{{1, 2, 3}};
    SpatialMovement3D const m =
        ComputeCorrectSymmertyOperator(Fractional(Diagonal(-1, 1, -1), 0, 0, 0), CubicCell(10), centre);
    ExpectNear(m.rotation, Diagonal(-1, 1, -1), 1e-15);
    EXPECT_NEAR(m.translation[0], 0, 1e-12);
    EXPECT_NEAR(m.translation[1], 0, 1e-12);
    EXPECT_NEAR(m.translation[2], 10, 1e-12);
    Vector3D const image = m.Apply(centre);
    EXPECT_NEAR(image[0], -1, 1e-12);
    EXPECT_NEAR(image[1], 2, 1e-12);
    EXPECT_NEAR(image[2], 7, 1e-12);

    // A translation by whole cells does not change the movement.
    Matrix3x3 const half_turn = Diagonal(-1, -1, 1);
    SpatialMovement3D const plain = ComputeCorrectSymmertyOperator(Fractional(half_turn, 0, 0, 0), CubicCell(10), centre);
    SpatialMovement3D const shifted = ComputeCorrectSymmertyOperator(Fractional(half_turn, 1, 1, 1), CubicCell(10), centre);
    // Equality is exact here: the whole-cell part has to be gone before it can leave a rounding
    // difference.
    ExpectNear(shifted.rotation, plain.rotation, 0);
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(shifted.translation[i], plain.translation[i]);
}

TEST(SpaceGroupLookup, KnownAndUnknownGroups) {
    // Starts with two entries to show that the lookup empties the list, both for an unknown name
    // and for a known one. The trailing blank in the first name makes it unknown, so callers have
    // to trim the group name.
    std::list<SpatialMovement3D> movements(2);
    Vector3D const centre{{3, -4, 5}};
    EXPECT_FALSE(orv::Math::ComputeCrystalSymmertyOperators(movements, "P 21 21 21 ", CubicCell(30), centre));
    EXPECT_TRUE(movements.empty());

    movements.resize(2);
    // "P 1" is known although its list stays empty, since the identity is not among the movements
    // returned. An empty list therefore does not mean failure; the return value does.
    EXPECT_TRUE(orv::Math::ComputeCrystalSymmertyOperators(movements, "P 1", CubicCell(30), centre));
    EXPECT_TRUE(movements.empty());

    SpatialMovement3D const cell{Matrix3x3{{1.0 / 40, 0, 0, 0, 1.0 / 50, 0, 0, 0, 1.0 / 60}}, Vector3D::Nill};
    ASSERT_TRUE(orv::Math::ComputeCrystalSymmertyOperators(movements, "P 21 21 21", cell, centre));
    ASSERT_EQ(movements.size(), 3u);
    for (SpatialMovement3D const& m : movements) {
        // Back in fractional units, where the range is half open: an offset of exactly half a cell
        // is taken as -0.5. Only the lower bound needs room for rounding.
        Vector3D const offset = cell.rotation * (m.Apply(centre) - centre);
        for (unsigned i = 0; i < 3; ++i) {
            EXPECT_GE(offset[i], -0.5 - 1e-12);
            EXPECT_LT(offset[i], 0.5);
        }
    }
    // The seventh operator of "I 41" is stored with whole-cell translations; the lookup
    // gives the movement of its reduced form.
    std::list<SpatialMovement3D> i41;
    ASSERT_TRUE(orv::Math::ComputeCrystalSymmertyOperators(i41, "I 41", CubicCell(30), centre));
    // The identity is left out of the list, so the seventh operator stands at index 5.
    SpatialMovement3D const seventh = *std::next(i41.begin(), 5);
    SpatialMovement3D const reduced =
        ComputeCorrectSymmertyOperator(Fractional(Diagonal(-1, -1, 1), 0, 0, 0), CubicCell(30), centre);
    // Compares bytes, which is stricter than ==, because 0 and -0 would differ.
    EXPECT_EQ(std::memcmp(&seventh, &reduced, sizeof seventh), 0);
}

Matrix3x3 ScaleOf(double a, double b, double c, double alpha, double beta, double gamma) {
    return orv::Math::InverseMatrix(Chemistry::ComputeCrystalPeriod(a, b, c, alpha, beta, gamma));
}

// The counts follow 26 + 27 (n - 1) for a group of n operators: the identity has 26 neighbours
// without itself, and the others have 27 shifts each. "P 21 21 21" has four operators, so 26 + 27
// * 3 = 107.
TEST(CrystalClosure, GroupNameFormCountsAndRepeats) {
    Vector3D const centre{{12.5, -3.25, 40}};
    Matrix3x3 const scale = ScaleOf(40, 50, 60, 90, 90, 90);
    struct Case {
        char const* group;
        int added;
    };
    for (Case const c : {Case{"P 1", 26}, Case{"P 21 21 21", 107}, Case{"C 2 2 21", 26 + 27 * 7},
                         Case{"P 43 21 2", 26 + 27 * 7}}) {
        SCOPED_TRACE(c.group);
        // A fourfold axis needs equal a and b; in the 40 x 50 cell its Cartesian matrix would not
        // be a rotation and the call would raise an error.
        Matrix3x3 const cell = std::string(c.group).starts_with("P 43") ? ScaleOf(40, 40, 60, 90, 90, 90) : scale;
        Chemistry::CrystalSymmetryOperators operators;
        EXPECT_EQ(Chemistry::ComputeCrystalSymmetryOperators(operators, c.group, cell, centre, 0.0003, 0.0002),
                  c.added);
        EXPECT_EQ(operators.size(), static_cast<std::size_t>(c.added));
        for (auto const& op : operators) EXPECT_EQ(op.tag, '#');
        // A second call finds its movements already in the set and adds none, so the return value
        // counts new entries and not the size of the set.
        EXPECT_EQ(Chemistry::ComputeCrystalSymmetryOperators(operators, c.group, cell, centre, 0.0003, 0.0002), 0);
    }
}

TEST(CrystalClosure, MovementsCarryTheCentreToItsNeighbours) {
    Vector3D const centre{{7, 11, -13}};
    Matrix3x3 const period = Chemistry::ComputeCrystalPeriod(61.2, 61.2, 97.5, 90, 90, 120);
    Chemistry::CrystalSymmetryOperators operators;
    ASSERT_EQ(Chemistry::ComputeCrystalSymmetryOperators(operators, "P 31 2 1", orv::Math::InverseMatrix(period),
                                                         centre, 0.0003, 0.0002),
              26 + 27 * 5);
    // Rebuilds each rotation from its packed angles, which are stored in degrees while
    // ComputeRotation takes radians. The stored form alone has to carry the centre to the right
    // cell.
    for (auto const& op : operators) {
        Matrix3x3 rotation;
        orv::Math::ComputeRotation(rotation, op.angles[0] * orv::Math::kDegreesToRadians,
                                   op.angles[1] * orv::Math::kDegreesToRadians,
                                   op.angles[2] * orv::Math::kDegreesToRadians);
        Vector3D const image = rotation * centre + Vector3D{{op.translation[0], op.translation[1], op.translation[2]}};
        // Fractional offset of the image: the recorded lattice shift plus less than half a cell.
        Vector3D const offset = orv::Math::InverseMatrix(period) * (image - centre);
        for (unsigned i = 0; i < 3; ++i) EXPECT_NEAR(offset[i], op.shift[i], 0.5 + 1e-9);
        EXPECT_LT(op.error.ortho, 1e-12);
        EXPECT_LT(op.error.pack, 1e-9);
    }
}

TEST(CrystalClosure, FailuresKeepWhatWasAdded) {
    Vector3D const centre{{1, 2, 3}};
    Matrix3x3 const scale = ScaleOf(30, 30, 30, 90, 90, 90);
    Chemistry::CrystalSymmetryOperators operators;

    // An unknown group is refused before anything is added, so the set stays empty.
    std::string text = CaughtErrorText(
        [&] { Chemistry::ComputeCrystalSymmetryOperators(operators, "P 99", scale, centre, 0.0003, 0.0002); });
    EXPECT_TRUE(Contains(text, "\n\nError: \"P 99\" is unknown crystal symmetry group\nfile \"CrystalSymOps\""))
        << text;
    EXPECT_TRUE(operators.empty());

    text = CaughtErrorText(
        [&] { Chemistry::ComputeCrystalSymmetryOperators(operators, "P 1-", scale, centre, 0.0003, 0.0002); });
    EXPECT_TRUE(Contains(text, "Input rotation matrix is invalid (cos_omega=")) << text;
    // This group name is known: the 26 neighbours of the identity are in the set by the time a
    // later operator is refused, and they stay there.
    EXPECT_EQ(operators.size(), 26u);

    // A fresh set is needed because the other one already holds 26 movements. The all-zero scale
    // matrix has no inverse, and that is found before any movement is added.
    Chemistry::CrystalSymmetryOperators untouched;
    text = CaughtErrorText([&] {
        Chemistry::ComputeCrystalSymmetryOperators(untouched, "P 1", Matrix3x3{}, centre, 0.0003, 0.0002);
    });
    EXPECT_TRUE(Contains(text, "Singular scale matrix")) << text;
    EXPECT_TRUE(untouched.empty());
}

// With a = 10 and b = 10.002 the quarter turn has elements -10 / 10.002 = -0.9998 and 1.0002. Its
// product with its transpose misses 1 by -0.00039988 and 0.00040004 on the diagonal, and the root
// of the summed squares is the 0.000565629 in the text, above the limit of 0.0003.
TEST(CrystalClosure, DistortedRotationsAreListedAndRefused) {
    // A fourfold axis in a cell whose a and b differ: the Cartesian movement is no rotation.
    Vector3D const centre{{0, 0, 0}};
    Matrix3x3 const distorted = ScaleOf(10, 10.002, 30, 90, 90, 90);
    Chemistry::CrystalSymmetryOperators operators;
    std::string text;
    std::string printed;
    {
        ConsoleCapture capture;
        text = CaughtErrorText(
            [&] { Chemistry::ComputeCrystalSymmetryOperators(operators, "P 4", distorted, centre, 0.0003, 0.0002); });
        // Read inside the block, while the capture is still in place.
        printed = ConsoleCapture::Text();
    }
    EXPECT_TRUE(Contains(text, "\n\nError: Rotation matrix is not orthogonal: screw = 0.000565629"
                               "\nAssertion of \"sym_op.error.ortho < max_ortho_error\" faild."))
        << text;
    EXPECT_TRUE(printed.starts_with("\nMatrix -> [   0.0000  -0.9998   0.0000   1.0002  -0.0000   0.0000 "
                                    "  0.0000   0.0000   1.0000  ]\n\nPacked  -> [  90.0000 "))
        << printed;
    // The identity's neighbours and the twofold axis, which comes before the fourfold one.
    EXPECT_EQ(operators.size(), 26u + 27u);

    // An orthogonality limit of 1.0 lets the matrix through to the packing check. Its two elements
    // are each about 1e-4 off a true quarter turn, and sqrt(2) * 1e-4 gives the 0.000141 in the
    // text, above the limit of 1e-5.
    Matrix3x3 const slightly = ScaleOf(10, 10.001, 30, 90, 90, 90);
    text = CaughtErrorText(
        [&] { Chemistry::ComputeCrystalSymmetryOperators(operators, "P 4", slightly, centre, 1.0, 1e-5); });
    EXPECT_TRUE(Contains(text, "\n\nError: Failed to pack rotation matrix: packing_error = "
                               "0.000141"))
        << text;
    EXPECT_TRUE(Contains(text, "\nAssertion of \"sym_op.error.pack < max_packing_error\" faild.")) << text;
}

}  // namespace
