/*
 * Checks Box, which bounds a body by a minimum and a maximum along four tetrahedral axes, and
 * Shape, which adds the projected centre. Points enter through Tetrahedral::project_in, so the
 * first tests fix that projection bit by bit, and later ones use it as the reference for growing
 * boxes and for spheres. Others build boxes from chosen bounds to check overlap, containment,
 * equality, the byte record and the printed form.
 */
#include "MinMaxInfo.h"
#include "ShapeInfo.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using orv::Math::Vector3D;
using orv::kDOPs::Box;
using orv::kDOPs::Shape;
using Tetrahedral = orv::kDOPs::Geometry::Tetrahedral;

// Comparing bits tells -0.0 from 0.0, which == treats as equal.
std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

std::vector<double> Projection(Vector3D const& point) {
    std::vector<double> p(4);
    Tetrahedral::project_in(point, p.data());
    return p;
}

Box BoxOf(std::vector<double> const& min, std::vector<double> const& max) {
    Box box;
    for (unsigned i = 0; i < 4; ++i) {
        box.min[i] = min[i];
        box.max[i] = max[i];
    }
    return box;
}

std::vector<double> Bounds(Box const& box) {
    return {box.min[0], box.min[1], box.min[2], box.min[3], box.max[0], box.max[1], box.max[2], box.max[3]};
}

TEST(TetrahedralAxes, ProjectionsAreBitExact) {
    EXPECT_EQ(Bits(Tetrahedral::kxy), 0x3FEA20BD700C2C3Eu);
    EXPECT_EQ(Bits(Tetrahedral::k_z), 0x3FE279A74590331Cu);

    std::vector<double> const x = Projection({1, 0, 0});
    EXPECT_EQ(Bits(x[0]), 0x3FEA20BD700C2C3Eu);
    EXPECT_EQ(Bits(x[1]), 0xBFEA20BD700C2C3Eu);
    EXPECT_EQ(x[2], 0.0);
    // Here -b - c gives -0.0, which equals 0.0 under EXPECT_EQ but has other bits, so a comparison
    // through Bits would fail on this line.
    EXPECT_EQ(x[3], 0.0);
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", x[0]);
    EXPECT_STREQ(text, "0.816496580927726");

    std::vector<double> const z = Projection({0, 0, 1});
    EXPECT_EQ(Bits(z[0]), 0x3FE279A74590331Cu);
    EXPECT_EQ(Bits(z[1]), 0x3FE279A74590331Cu);
    EXPECT_EQ(Bits(z[2]), 0xBFE279A74590331Cu);
    EXPECT_EQ(Bits(z[3]), 0xBFE279A74590331Cu);

    // The evaluation order a = kxy x, b = kxy y, c = k_z z; p = (a + c, c - a, b - c, -b - c).
    Vector3D const point{1.1, -2.3, 3.7};
    // The sums must use the three rounded products a, b and c. A fused multiply-add rounds once in
    // place of twice and could change the last bit.
    double const a = Tetrahedral::kxy * 1.1, b = Tetrahedral::kxy * -2.3, c = Tetrahedral::k_z * 3.7;
    std::vector<double> const p = Projection(point);
    EXPECT_EQ(Bits(p[0]), Bits(a + c));
    EXPECT_EQ(Bits(p[1]), Bits(c - a));
    EXPECT_EQ(Bits(p[2]), Bits(b - c));
    EXPECT_EQ(Bits(p[3]), Bits(-b - c));
}

TEST(TetrahedralAxes, FormARegularTetrahedron) {
    Vector3D sum{0, 0, 0};
    for (unsigned i = 0; i < 4; ++i) {
        Vector3D const axis = Tetrahedral::Axis(i);
        EXPECT_NEAR(axis.Length(), 1.0, 1e-15);
        // Axis 0 is (kxy, 0, k_z) and axis 1 is (-kxy, 0, k_z), where the squares of kxy and k_z
        // are 2/3 and 1/3. Their dot product is 1/3 - 2/3 = -1/3, the cosine between two axes of a
        // regular tetrahedron.
        for (unsigned j = i + 1; j < 4; ++j) EXPECT_NEAR(Dot(axis, Tetrahedral::Axis(j)), -1.0 / 3.0, 1e-15);
        sum += axis;
        // The projection on an axis is the dot product with it.
        Vector3D const point{0.3, -1.7, 2.9};
        EXPECT_NEAR(Projection(point)[i], Dot(axis, point), 1e-14);
    }
    EXPECT_NEAR(sum.Length(), 0.0, 1e-15);
}

TEST(BoxGrowth, FromTheEmptyBox) {
    Box const& empty = *Box::Empty;
    EXPECT_EQ(Box::Empty, Box::_reversed_bounds());
    for (unsigned i = 0; i < 4; ++i) {
        // The empty box has the largest double as its minimum and the negative of that as its
        // maximum. An ordinary first point lies below the one and above the other, so it sets both
        // bounds without a special case.
        EXPECT_EQ(Bits(empty.min[i]), 0x7FEFFFFFFFFFFFFFu);
        EXPECT_EQ(Bits(empty.max[i]), 0xFFEFFFFFFFFFFFFFu);
    }

    Vector3D const point{0.5, -1.25, 2.0};
    std::vector<double> const p = Projection(point);

    Box box;
    box.init_by_reversed_bounds();
    box << point;
    EXPECT_EQ(Bounds(box), (std::vector<double>{p[0], p[1], p[2], p[3], p[0], p[1], p[2], p[3]}));

    Box sphere = empty;
    ExtendBox(sphere, point, 1.5);
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(sphere.min[i], p[i] - 1.5);
        EXPECT_EQ(sphere.max[i], p[i] + 1.5);
    }

    // A radius that is not above 0 grows by the point alone.
    for (double const radius : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN()}) {
        // A NaN radius fails the comparison radius > 0 and so belongs with 0 and -2; a test for
        // radius <= 0 would let it through to the bounds.
        Box grown = empty;
        ExtendBox(grown, point, radius);
        EXPECT_EQ(Bounds(grown), Bounds(box)) << radius;
    }
}

TEST(BoxGrowth, OnlyEverWidens) {
    Box box = *Box::Empty;
    box << Vector3D{0, 0, 0} << Vector3D{2, 1, -1};
    Box const before = box;
    box << Vector3D{1, 0.5, -0.5};  // inside
    EXPECT_EQ(Bounds(box), Bounds(before));

    ExtendBox(box, Vector3D{10, 0, 0}, 0.5);
    std::vector<double> const far = Projection({10, 0, 0});
    // The point projects to about (8.165, -8.165, 0, 0), so the sphere reaches 8.665 on axis 0 and
    // -8.665 on axis 1. On axis 2 it ends at 0.5, below the 1.39 that (2, 1, -1) already gave, so
    // that maximum stays.
    EXPECT_EQ(box.max[0], far[0] + 0.5);
    EXPECT_EQ(box.min[1], far[1] - 0.5);
    EXPECT_EQ(box.max[2], before.max[2]);

    Box const other = BoxOf({-5, 0, 0, 0}, {0, 9, 0, 0});
    Box united = before;
    united << other;
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(united.min[i], std::fmin(before.min[i], other.min[i]));
        EXPECT_EQ(united.max[i], std::fmax(before.max[i], other.max[i]));
    }
}

TEST(BoxOverlap, TouchingGapsAndMargins) {
    Box const a = BoxOf({0, 0, 0, 0}, {1, 1, 1, 1});
    struct Case {
        char const* what;
        Box b;
        bool overlap;
        bool within_half;
    };
    // Touching counts as overlap. A margin of 0.5 closes the gaps of 0.3 but not the one of 0.7,
    // and the empty box stays apart because 0.5 is lost in rounding against its huge bounds.
    std::vector<Case> const cases = {
        {"inside", BoxOf({0.2, 0.2, 0.2, 0.2}, {0.8, 0.8, 0.8, 0.8}), true, true},
        {"touching on axis 2", BoxOf({0, 0, 1, 0}, {1, 1, 2, 1}), true, true},
        {"touching from below on axis 3", BoxOf({0, 0, 0, -1}, {1, 1, 1, 0}), true, true},
        {"gap of 0.3 on axis 1", BoxOf({0, 1.3, 0, 0}, {1, 2, 1, 1}), false, true},
        {"gap of 0.3 below on axis 0", BoxOf({-1, 0, 0, 0}, {-0.3, 1, 1, 1}), false, true},
        {"gap of 0.7 on axis 3", BoxOf({0, 0, 0, 1.7}, {1, 1, 1, 2}), false, false},
        {"the empty box", *Box::Empty, false, false},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(Overlap(a, c.b), c.overlap) << c.what;
        EXPECT_EQ(Overlap(c.b, a), c.overlap) << c.what;
        EXPECT_EQ(Overlap(a, c.b, 0.5), c.within_half) << c.what;
        EXPECT_EQ(Overlap(c.b, a, 0.5), c.within_half) << c.what;
    }
}

TEST(BoxComparison, ContainsAndIsEqualWithinTolerance) {
    Box const outer = BoxOf({0, 0, 0, 0}, {2, 2, 2, 2});
    double const nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        char const* what;
        Box other;
        bool contained;
    };
    std::vector<Case> const cases = {
        {"itself", outer, true},
        {"strictly inside", BoxOf({0.5, 0.5, 0.5, 0.5}, {1, 1, 1, 1}), true},
        {"out by the tolerance", BoxOf({-0.001, 0, 0, 0}, {2, 2, 2.001, 2}), true},
        {"out by more on a maximum", BoxOf({0, 0, 0, 0}, {2, 2, 2, 2.002}), false},
        {"out by more on a minimum", BoxOf({0, -0.002, 0, 0}, {2, 2, 2, 2}), false},
        {"a NaN bound", BoxOf({0, 0, nan, 0}, {2, 2, 2, 2}), false},
    };
    // With a tolerance of 0.0011 the rounding of 2.001 - 2 cannot decide the case that is out by
    // 0.001, while an excess of 0.002 still fails.
    for (Case const& c : cases) EXPECT_EQ(outer.contains(c.other, 0.0011), c.contained) << c.what;

    Box near = outer;
    near.min[3] += 0.0009;
    near.max[0] -= 0.0009;
    EXPECT_TRUE(outer.isEqual(near, 0.001));
    near.max[1] += 0.0011;
    EXPECT_FALSE(outer.isEqual(near, 0.001));
    EXPECT_TRUE(Box::Empty->isEqual(*Box::Empty, 0.0));
    // NaN is not equal to itself, so even a tolerance of 1.0 must not make these boxes equal.
    EXPECT_FALSE(BoxOf({nan, 0, 0, 0}, {2, 2, 2, 2}).isEqual(BoxOf({nan, 0, 0, 0}, {2, 2, 2, 2}), 1.0));
}

TEST(BoxRecord, IsSixtyFourRawBytesReadBackBitIdentical) {
    // Negative zero and the smallest denormal are values that a detour through text or float could
    // spoil, so they show whether the raw bytes are kept.
    Box box = BoxOf({-0.0, 1e-300, -7.25, std::numeric_limits<double>::denorm_min()},
                    {std::numeric_limits<double>::infinity(), 3.5, -1.0 / 3.0, 0.1});
    // A stream made without a buffer just counts, so the size is known before the bytes are
    // written.
    orv::serialztn_stream counting;
    counting << box;
    ASSERT_EQ(counting.size(), 64u);

    std::vector<char> image(64);
    orv::serialztn_stream writing(image.data());
    writing << box;
    double first;
    std::memcpy(&first, image.data(), sizeof first);
    EXPECT_EQ(Bits(first), Bits(-0.0));  // the minima come first
    double fifth;
    std::memcpy(&fifth, image.data() + 32, sizeof fifth);
    EXPECT_EQ(fifth, std::numeric_limits<double>::infinity());

    Box back;
    orv::deserlztn_stream reading(image.data(), image.data() + image.size());
    reading >> back;
    EXPECT_EQ(std::memcmp(&back, &box, sizeof box), 0);
    EXPECT_EQ(reading.remaining(), 0u);

    // A record cut short raises instead of reading past the image.
    orv::deserlztn_stream short_read(image.data(), image.data() + 60);
    // The last bound needs bytes 56 to 63, but the stream ends at 60. The error is raised as a C
    // string, hence the type char const*.
    EXPECT_THROW(short_read >> back, char const*);
}

TEST(BoxPrint, WritesMaximaThenMinimaWithTheCallersFormat) {
    Box const box = BoxOf({-1, -2, -3, -4}, {1, 2, 3, 4});
    testing::internal::CaptureStdout();
    box.Print("%.1f,");
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n\t\tMax = [ 1.0,2.0,3.0,4.0, ]\n\t\tMin = [ -1.0,-2.0,-3.0,-4.0, ]\n");
}

TEST(SphereShape, CentreAndBoundsFromTheRadius) {
    Vector3D const point{1, 2, 3};
    std::vector<double> const p = Projection(point);
    Shape shape;
    AssignSphere(shape, point, 1.2);
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(shape.center[i], p[i]);
        EXPECT_EQ(shape.min[i], p[i] - 1.2);
        EXPECT_EQ(shape.max[i], p[i] + 1.2);
    }
    // The same shape is used again with radius 0: AssignSphere replaces the bounds, where growing
    // a box would have kept the wider ones.
    AssignSphere(shape, point, 0.0);
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(shape.min[i], p[i]);
        EXPECT_EQ(shape.max[i], p[i]);
    }
}

}  // namespace
