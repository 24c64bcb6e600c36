/*
 * Checks undefined-number detection, vectors, matrix elimination and inversion, and rigid
 * movements against results worked out by hand. Inputs are chosen so that most answers are exact
 * in binary, which is why plain equality is used and only the general inverse gets a tolerance.
 * Special floating-point values are made from raw bits, because arithmetic cannot be relied on to
 * yield one given pattern.
 */
#include "FastMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "CmnDef.h"

namespace {

using orv::Math::Matrix3x3;
using orv::Math::SpatialMovement3D;
using orv::Math::Vector3D;

template <typename T, typename Bits>
T FromBits(Bits bits) {
    // memcpy below reads sizeof(T) bytes from bits, so a narrower Bits type would be read past its
    // end.
    static_assert(sizeof(T) == sizeof(Bits));
    T value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(UndefinedNumbers, RecognisesEveryEncodingAndNothingElse) {
    EXPECT_TRUE(orv::isNaN(FromBits<double>(std::uint64_t{0x7ff8000000000000})));
    EXPECT_TRUE(orv::isNaN(FromBits<double>(std::uint64_t{0xFFFFFFFFFFFFFFFF})));
    // Infinities count as undefined here, unlike with std::isnan, while the largest finite and the
    // smallest denormal value must still count as defined.
    EXPECT_TRUE(orv::isNaN(std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(orv::isNaN(-std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(orv::isNaN(FromBits<float>(std::uint32_t{0x7fc00000})));
    EXPECT_TRUE(orv::isNaN(FromBits<float>(std::uint32_t{0xFFFFFFFF})));
    EXPECT_FALSE(orv::isNaN(0.0));
    EXPECT_FALSE(orv::isNaN(std::numeric_limits<double>::max()));
    EXPECT_FALSE(orv::isNaN(std::numeric_limits<double>::denorm_min()));
    EXPECT_TRUE(orv::isDefined(1.5f));
    EXPECT_FALSE(orv::isDefined(orv::MakeNaN<double>()));

    long double const ld = orv::MakeNaN<long double>();
    unsigned char bytes[sizeof ld];
    std::memcpy(bytes, &ld, sizeof ld);
    // Only ten bytes are compared, because an x87 long double fills ten and the rest of sizeof ld
    // is padding.
    unsigned char const expected[10] = {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
    EXPECT_EQ(orv::NaN_HandlingError(false), nullptr);
}

TEST(FastVector, ScaledLengthUnitAndCross) {
    // Squaring 3e200 overflows a double, so 5e200 can only come out if the components are scaled
    // first. The Unit check below covers the other end, where the squares of 3e-200 underflow to
    // zero.
    EXPECT_DOUBLE_EQ((Vector3D{3e200, 4e200, 0}.Length()), 5e200);
    EXPECT_EQ((Vector3D{0, 0, 0}.Length()), 0.0);
    EXPECT_EQ((Vector3D{3e-200, 4e-200, 0}.Unit()), (Vector3D{0.6, 0.8, 0}));
    EXPECT_EQ((Vector3D{0, 0, 0}.Unit()), Vector3D::Nill);
    Vector3D const z = Cross(Vector3D{1, 0, 0}, Vector3D{0, 1, 0});
    EXPECT_EQ(z, (Vector3D{0, 0, 1}));
    EXPECT_EQ(z.z, 1.0);
}

TEST(FastMatrix, ProductNeverGivesNegativeZero) {
    Matrix3x3 const m{{-1, 0, 0, 0, 1, 0, 0, 0, 1}};
    Vector3D const r = m * Vector3D{0, 0, 0};
    // The first term is -1 * 0 = -0.0. Since -0.0 == 0.0, an equality check would not notice it,
    // so the sign bit is read instead.
    EXPECT_FALSE(std::signbit(r.x));
}

TEST(GaussDirect, SkipsZeroColumnAndKeepsFirstOfEqualPivots) {
    orv::Math::FastMatrix<double, 3, 6> const a{{0, 1, 2, 3, 4, 5,  //
                                                 0, 2, 1, 0, 0, 0,  //
                                                 0, 4, 1, 0, 0, 1}};
    // Column 0 is all zeros, so row 0 stays as it is and the search in column 1 starts at row 1.
    // Subtracting half of the pivot row {0, 4, 1, ...} from {0, 2, 1, ...} leaves 1 - 0.5 = 0.5 at
    // (2, 2).
    auto const u = orv::Math::GaussDirect(a, true);
    for (unsigned j = 0; j < 6; ++j) EXPECT_EQ(u(0, j), a(0, j)) << j;
    // Column 1's pivot is row 2 (|4| > |2|); row 1 is then reduced below it.
    EXPECT_EQ(u(1, 1), 4.0);
    EXPECT_EQ(u(2, 1), 0.0);
    EXPECT_EQ(u(2, 2), 0.5);

    orv::Math::FastMatrix<double, 3, 6> const tie{{2, 1, 0, 0, 0, 0,  //
                                                   -2, 0, 1, 0, 0, 0,  //
                                                   1, 0, 0, 1, 0, 0}};
    // Rows 0 and 1 tie with |2| = |-2|. Keeping row 0 gives 1 at (0, 1); taking row 1 would give
    // 0.
    EXPECT_EQ(orv::Math::GaussDirect(tie, false)(0, 1), 1.0);
}

TEST(InverseMatrix, DiagonalGeneralAndSingular) {
    Matrix3x3 const d = orv::Math::InverseMatrix(Matrix3x3{{2, 0, 0, 0, 4, 0, 0, 0, 8}});
    EXPECT_EQ(d, (Matrix3x3{{0.5, 0, 0, 0, 0.25, 0, 0, 0, 0.125}}));
    EXPECT_EQ(orv::Math::InverseMatrix(Matrix3x3::Identity), Matrix3x3::Identity);

    // The zero in the top left corner forces a row exchange.
    Matrix3x3 const m{{0, 2, 1, 3, 0, 1, 1, 1, 5}};
    Matrix3x3 const product = orv::Math::InverseMatrix(m) * m;
    EXPECT_LT((product - Matrix3x3::Identity).Norm(), 1e-14);

    // Row 1 is twice row 0, so no inverse exists. The only sign of that is an undefined element in
    // the result, so callers have to look for one.
    Matrix3x3 const singular = orv::Math::InverseMatrix(Matrix3x3{{1, 2, 3, 2, 4, 6, 1, 0, 1}});
    bool any_undefined = false;
    for (double v : singular.e) any_undefined = any_undefined || orv::isNaN(v);
    EXPECT_TRUE(any_undefined);
}

TEST(SpatialMovement3D, ApplyComposeInvert) {
    // Quarter turn about z, then a shift.
    SpatialMovement3D const first{{{0, -1, 0, 1, 0, 0, 0, 0, 1}}, {1, 2, 3}};
    SpatialMovement3D const second{{{1, 0, 0, 0, 0, -1, 0, 1, 0}}, {-1, 0, 5}};
    Vector3D const p{0.5, -2, 7};
    // The turn comes before the shift: (0.5, -2, 7) turns into (2, 0.5, 7), and adding (1, 2, 3)
    // gives (3, 2.5, 10). A direction gets the turn alone.
    EXPECT_EQ(first.Apply(p), (Vector3D{3, 2.5, 10}));
    EXPECT_EQ(first.ApplyToDirection(p), (Vector3D{2, 0.5, 7}));
    EXPECT_EQ(first.Then(second).Apply(p), second.Apply(first.Apply(p)));
    EXPECT_EQ(first.Inverse().Apply(first.Apply(p)), p);

    EXPECT_TRUE((SpatialMovement3D{Matrix3x3::Identity, Vector3D::Nill}.IsIdentity()));
    EXPECT_FALSE(first.IsIdentity());
    // -0.0 equals 0.0 numerically but is not the identity byte for byte.
    EXPECT_FALSE((SpatialMovement3D{Matrix3x3::Identity, {-0.0, 0, 0}}.IsIdentity()));
}

}  // namespace
