/*
 * Checks a box on four fixed axes that can follow rigid movements, along with the corner finding
 * it relies on. The inverse matrices of the axis triples are tested first, then the corners of
 * single boxes, then whole movements. Assigning a box also sets its corners, and moves then change
 * the object in place, so a test assigns the box again before each independent movement.
 */
#include "MovableBoundingBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using orv::Math::Matrix3x3;
using orv::Math::SpatialMovement3D;
using orv::Math::Vector3D;
using orv::kDOPs::Box;
using Tetrahedral = orv::kDOPs::Geometry::Tetrahedral;

// Makes room for the largest number of candidates before the call, then cuts the vector to the
// count returned.
std::vector<Vector3D> Vertices(Box const& box) {
    std::vector<Vector3D> out(kMaxPolytopeCandidates);
    out.resize(ComputeVertices(box, out.data(), 1e-5, 1e-8));
    return out;
}

std::vector<Vector3D> RandomPoints(unsigned count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> coordinate(-5.0, 5.0);
    std::vector<Vector3D> points;
    for (unsigned i = 0; i < count; ++i) points.push_back({coordinate(random), coordinate(random), coordinate(random)});
    return points;
}

// The rotation by the angle about the unit axis.
Matrix3x3 Rotation(Vector3D const& u, double angle) {
    // Rodrigues' formula, written row by row; it gives a rotation only if the axis has length 1.
    // About z, for example, t drops out of the first row, leaving cos, -sin, 0.
    double const c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    return Matrix3x3{{t * u.x * u.x + c, t * u.x * u.y - s * u.z, t * u.x * u.z + s * u.y,
                      t * u.x * u.y + s * u.z, t * u.y * u.y + c, t * u.y * u.z - s * u.x,
                      t * u.x * u.z - s * u.y, t * u.y * u.z + s * u.x, t * u.z * u.z + c}};
}

void ExpectNearBox(Box const& a, Box const& b, double tolerance) {
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_NEAR(a.min[i], b.min[i], tolerance) << "min " << i;
        EXPECT_NEAR(a.max[i], b.max[i], tolerance) << "max " << i;
    }
}

TEST(Resolvents, OnePerTripleOfAxesInOrder) {
    ASSERT_EQ(Count_kDOPs_Resolvents(), 4);
    // The second call must also give 4: asking again may not append the triples a second time.
    ASSERT_EQ(Count_kDOPs_Resolvents(), 4);
    std::vector<kDOPsResolvent> const& list = kDOPs_Resolvents();
    unsigned const expected[4][3] = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};
    for (unsigned r = 0; r < 4; ++r) {
        // With the axes as rows, the matrix turns a point into its three projections, so its
        // inverse turns three bounds back into the point where they meet.
        Matrix3x3 rows;
        for (unsigned k = 0; k < 3; ++k) {
            EXPECT_EQ(list[r].axes[k], expected[r][k]);
            Vector3D const axis = Tetrahedral::Axis(list[r].axes[k]);
            for (unsigned c = 0; c < 3; ++c) rows(k, c) = axis[c];
        }
        Matrix3x3 const product = list[r].inverse * rows;
        for (unsigned i = 0; i < 9; ++i) EXPECT_NEAR(product.e[i], Matrix3x3::Identity.e[i], 1e-14);
    }
}

TEST(ComputeVertices, EmptyPointAndSphereBoxes) {
    EXPECT_TRUE(Vertices(*Box::Empty).empty());

    Box one_axis_empty = *Box::Empty;
    ExtendBox(one_axis_empty, Vector3D{1, 2, 3}, 1.0);
    // Reversing one axis is enough to empty the whole box, though the other three still have an
    // extent.
    one_axis_empty.min[2] = one_axis_empty.max[2] + 0.5;
    EXPECT_TRUE(Vertices(one_axis_empty).empty());

    Vector3D const point{1.5, -2.5, 0.25};
    Box dot = *Box::Empty;
    dot << point;
    // All bounds meet in one point, so the four triples give the same corner up to rounding, and
    // the repeats must merge into one.
    std::vector<Vector3D> const single = Vertices(dot);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_NEAR((single[0] - point).Length(), 0.0, 1e-12);

    // A sphere's box: every corner lies inside the box, and the box of the corners is the box.
    Box sphere = *Box::Empty;
    ExtendBox(sphere, point, 1.7);
    std::vector<Vector3D> const corners = Vertices(sphere);
    EXPECT_GE(corners.size(), 4u);
    // Four axes give at most 8 faces, and a solid with 8 faces has at most 2 * 8 - 4 = 12 corners;
    // any solid has at least 4.
    EXPECT_LE(corners.size(), 12u);
    Box bound = *Box::Empty;
    for (Vector3D const& v : corners) {
        bound << v;
        for (Vector3D const& w : corners)
            if (&v != &w) {
                EXPECT_GT((v - w).Length(), 1e-5);
            }
    }
    ExpectNearBox(bound, sphere, 1e-12);
}

TEST(MovableBoundingBox, EmptyBoxStaysEmpty) {
    MovableBoundingBox movable;
    movable = *Box::Empty;
    EXPECT_EQ(movable.vertices.size(), 0u);
    // With no corners to bound, a move must leave the empty box unchanged to the byte.
    movable.Move({Matrix3x3::Identity, {3, 4, 5}});
    EXPECT_EQ(std::memcmp(static_cast<Box const*>(&movable), Box::Empty, sizeof(Box)), 0);
}

TEST(MovableBoundingBox, IdentityTranslationsAndRotations) {
    for (unsigned seed = 0; seed < 5; ++seed) {
        std::vector<Vector3D> const points = RandomPoints(3 + seed * 4, seed);
        Box box = *Box::Empty;
        for (Vector3D const& p : points) ExtendBox(box, p, seed % 2 == 0 ? 0.0 : 1.2);

        MovableBoundingBox movable;
        movable = box;
        movable.Move({Matrix3x3::Identity, Vector3D{0, 0, 0}});
        ExpectNearBox(movable, box, 1e-10);

        // A translation shifts every bound by the projection of the shift.
        Vector3D const shift{1.25, -3.5, 2.0};
        double p[4];
        Tetrahedral::project_in(shift, p);
        movable = box;
        movable.Move({Matrix3x3::Identity, shift});
        Box shifted = box;
        for (unsigned i = 0; i < 4; ++i) {
            shifted.min[i] += p[i];
            shifted.max[i] += p[i];
        }
        ExpectNearBox(movable, shifted, 1e-10);

        // After rotations the box still holds every moved point, and moving back restores it.
        SpatialMovement3D const turn{Rotation(Vector3D{1, 2, 2} / 3.0, 0.7 + seed), Vector3D{-2, 1, 0.5}};
        movable = box;
        movable.Move(turn);
        for (Vector3D const& point : points) {
            Box moved_point = *Box::Empty;
            moved_point << turn.Apply(point);
            EXPECT_TRUE(movable.contains(moved_point, 1e-9));
        }
        movable.Move(turn.Inverse());
        // Only containment is asked for: bounding a turned box on fixed axes can widen it, so
        // turning back need not give the original size.
        EXPECT_TRUE(movable.contains(box, 1e-9));
    }
}

TEST(MovableBoundingBox, AssignmentCopiesBoxAndCorners) {
    Box box = *Box::Empty;
    ExtendBox(box, Vector3D{0, 0, 0}, 2.0);
    MovableBoundingBox source;
    source = box;
    MovableBoundingBox copy;
    copy = source;
    ASSERT_EQ(copy.vertices.size(), source.vertices.size());
    for (std::size_t i = 0; i < copy.vertices.size(); ++i) EXPECT_EQ(copy.vertices[i], source.vertices[i]);
    SpatialMovement3D const turn{Rotation(Vector3D{0, 0, 1}, 1.0), Vector3D{1, 1, 1}};
    copy.Move(turn);
    source.Move(turn);
    EXPECT_EQ(std::memcmp(static_cast<Box const*>(&copy), static_cast<Box const*>(&source), sizeof(Box)), 0);
}

}  // namespace
