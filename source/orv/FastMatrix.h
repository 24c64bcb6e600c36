// Fixed-size vectors and matrices of plain numbers, the rigid movement built from them,
// and the 3x3 inversion. Every point, direction, rotation and crystal cell of the program
// is one of these types; they are plain arrays with no header and no heap use.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "UndefinedNumbers.h"

namespace orv::Math {

// Component holders name the values of a vector; they are its whole storage.
struct xyz_holder {
    double x, y, z;
};

// A packed rotation: angle about the axis, polar angle and azimuth of the axis.
struct packed_rotation_holder {
    double omega, theta, phi;
};

namespace detail {
template <typename T, unsigned N, typename Holder>
struct VectorStorage : Holder {
    static_assert(sizeof(Holder) == N * sizeof(T), "a holder names exactly N values of T");
};
template <typename T, unsigned N>
struct VectorStorage<T, N, void> {
    T values[N];
};

// Length of n values scaled by their largest magnitude, so that the squares neither
// overflow nor underflow.
template <typename T>
T ScaledLength(T const* values, unsigned n) {
    T largest = 0;
    for (unsigned i = 0; i < n; ++i) {
        T const magnitude = std::fabs(values[i]);
        if (magnitude > largest || std::isnan(magnitude)) largest = magnitude;  // NaN stays
    }
    if (largest == 0) return 0;
    T sum = 0;
    for (unsigned i = 0; i < n; ++i) {
        T const scaled = values[i] / largest;
        sum += scaled * scaled;
    }
    return largest * std::sqrt(sum);
}
}  // namespace detail

// N values of T stored contiguously; the holder (void: unnamed) gives them names.
template <typename T, unsigned N, typename Holder = void>
struct FastVector : detail::VectorStorage<T, N, Holder> {
    static constexpr unsigned size = N;
    using value_type = T;

    // The shared zero vector of this instance.
    static FastVector const Nill;
    static FastVector const& GetNill() { return Nill; }

    T* data() { return reinterpret_cast<T*>(this); }
    T const* data() const { return reinterpret_cast<T const*>(this); }
    T& operator[](unsigned i) { return data()[i]; }
    T const& operator[](unsigned i) const { return data()[i]; }

    FastVector& operator+=(FastVector const& o) {
        for (unsigned i = 0; i < N; ++i) (*this)[i] += o[i];
        return *this;
    }
    FastVector& operator-=(FastVector const& o) {
        for (unsigned i = 0; i < N; ++i) (*this)[i] -= o[i];
        return *this;
    }
    FastVector& operator*=(T s) {
        for (unsigned i = 0; i < N; ++i) (*this)[i] *= s;
        return *this;
    }
    FastVector& operator/=(T s) {
        for (unsigned i = 0; i < N; ++i) (*this)[i] /= s;
        return *this;
    }
    friend FastVector operator+(FastVector a, FastVector const& b) { return a += b; }
    friend FastVector operator-(FastVector a, FastVector const& b) { return a -= b; }
    friend FastVector operator*(FastVector a, T s) { return a *= s; }
    friend FastVector operator*(T s, FastVector a) { return a *= s; }
    friend FastVector operator/(FastVector a, T s) { return a /= s; }
    friend FastVector operator-(FastVector a) {
        for (unsigned i = 0; i < N; ++i) a[i] = -a[i];
        return a;
    }
    friend bool operator==(FastVector const& a, FastVector const& b) {
        for (unsigned i = 0; i < N; ++i)
            if (!(a[i] == b[i])) return false;
        return true;
    }

    // Scaled length (no overflow for huge components); 0 for the zero vector.
    T Length() const { return detail::ScaledLength(data(), N); }
    T SquaredLength() const { return Dot(*this, *this); }

    // The unit vector of the same direction; the zero vector stays the zero vector
    // (it arises only from coincident points, which have no direction).
    FastVector Unit() const {
        T const length = Length();
        return length == 0 ? FastVector{} : *this / length;
    }

    friend T Dot(FastVector const& a, FastVector const& b) {
        T sum = a[0] * b[0];
        for (unsigned i = 1; i < N; ++i) sum += a[i] * b[i];
        return sum;
    }
};

template <typename T, unsigned N, typename Holder>
inline FastVector<T, N, Holder> const FastVector<T, N, Holder>::Nill{};

// Right-handed cross product of two 3-vectors.
template <typename T, typename Holder>
FastVector<T, 3, Holder> Cross(FastVector<T, 3, Holder> const& a, FastVector<T, 3, Holder> const& b) {
    FastVector<T, 3, Holder> r;
    r[0] = a[1] * b[2] - a[2] * b[1];
    r[1] = a[2] * b[0] - a[0] * b[2];
    r[2] = a[0] * b[1] - a[1] * b[0];
    return r;
}

// R x C values of T, row-major: element (i, j) is value i * C + j.
template <typename T, unsigned R, unsigned C>
struct FastMatrix {
    T e[R * C];

    static constexpr T ident_init(unsigned short i, unsigned short j) { return i == j ? T(1) : T(0); }
    static constexpr FastMatrix MakeIdentity() {
        FastMatrix m{};
        for (unsigned short i = 0; i < R; ++i)
            for (unsigned short j = 0; j < C; ++j) m.e[i * C + j] = ident_init(i, j);
        return m;
    }
    // The shared identity (ones where row equals column).
    static FastMatrix const Identity;

    T& operator()(unsigned i, unsigned j) { return e[i * C + j]; }
    T const& operator()(unsigned i, unsigned j) const { return e[i * C + j]; }

    FastMatrix<T, C, R> Transposed() const {
        FastMatrix<T, C, R> t;
        for (unsigned i = 0; i < R; ++i)
            for (unsigned j = 0; j < C; ++j) t(j, i) = (*this)(i, j);
        return t;
    }

    // Frobenius norm: the scaled length of all elements taken as one vector.
    T Norm() const { return detail::ScaledLength(e, R * C); }

    FastMatrix& operator+=(FastMatrix const& o) {
        for (unsigned i = 0; i < R * C; ++i) e[i] += o.e[i];
        return *this;
    }
    FastMatrix& operator-=(FastMatrix const& o) {
        for (unsigned i = 0; i < R * C; ++i) e[i] -= o.e[i];
        return *this;
    }
    FastMatrix& operator*=(T s) {
        for (unsigned i = 0; i < R * C; ++i) e[i] *= s;
        return *this;
    }
    friend FastMatrix operator+(FastMatrix a, FastMatrix const& b) { return a += b; }
    friend FastMatrix operator-(FastMatrix a, FastMatrix const& b) { return a -= b; }
    friend FastMatrix operator*(FastMatrix a, T s) { return a *= s; }
    friend bool operator==(FastMatrix const& a, FastMatrix const& b) {
        for (unsigned i = 0; i < R * C; ++i)
            if (!(a.e[i] == b.e[i])) return false;
        return true;
    }

    // Matrix times column vector; each component sums from +0.0, so no component is -0.0.
    template <typename Holder>
    FastVector<T, R, Holder> operator*(FastVector<T, C, Holder> const& v) const {
        FastVector<T, R, Holder> r;
        for (unsigned i = 0; i < R; ++i) {
            T sum = 0.0;
            for (unsigned j = 0; j < C; ++j) sum = sum + (*this)(i, j) * v[j];
            r[i] = sum;
        }
        return r;
    }

    template <unsigned K>
    FastMatrix<T, R, K> operator*(FastMatrix<T, C, K> const& b) const {
        FastMatrix<T, R, K> r;
        for (unsigned i = 0; i < R; ++i)
            for (unsigned k = 0; k < K; ++k) {
                T sum = 0.0;
                for (unsigned j = 0; j < C; ++j) sum = sum + (*this)(i, j) * b(j, k);
                r(i, k) = sum;
            }
        return r;
    }
};

template <typename T, unsigned R, unsigned C>
inline FastMatrix<T, R, C> const FastMatrix<T, R, C>::Identity = FastMatrix<T, R, C>::MakeIdentity();

using Vector3D = FastVector<double, 3, xyz_holder>;
using PackedRotation = FastVector<double, 3, packed_rotation_holder>;
using Matrix3x3 = FastMatrix<double, 3, 3>;

inline Matrix3x3 const& ident_matrix_ref() { return Matrix3x3::Identity; }

// A rigid movement: rotation first, then translation (p -> R p + t); 12 doubles, the
// matrix first, so its raw image is 96 bytes.
struct SpatialMovement3D {
    Matrix3x3 rotation;
    Vector3D translation;

    Vector3D Apply(Vector3D const& point) const { return rotation * point + translation; }
    Vector3D ApplyToDirection(Vector3D const& direction) const { return rotation * direction; }

    // This movement first, then `second`: rotation R2 R1, translation R2 t1 + t2.
    SpatialMovement3D Then(SpatialMovement3D const& second) const {
        return {second.rotation * rotation, second.rotation * translation + second.translation};
    }

    // The movement back: x -> R^T (x - t).
    SpatialMovement3D Inverse() const {
        Matrix3x3 const back = rotation.Transposed();
        return {back, -(back * translation)};
    }

    // True when the rotation is byte for byte the shared identity and the translation
    // byte for byte the zero vector.
    bool IsIdentity() const {
        return std::memcmp(&rotation, &Matrix3x3::Identity, sizeof rotation) == 0 &&
               std::memcmp(&translation, &Vector3D::Nill, sizeof translation) == 0;
    }
};

static_assert(sizeof(Vector3D) == 24 && std::is_standard_layout_v<Vector3D>);
static_assert(sizeof(SpatialMovement3D) == 96 && std::is_trivially_copyable_v<SpatialMovement3D>);

// Forward elimination with partial pivoting of a 3x6 matrix to row-echelon form. Rows are
// exchanged by reference; a column without a non-zero candidate is skipped together with
// its row. With zero_below the eliminated entries are set to exactly 0.
FastMatrix<double, 3, 6> GaussDirect(FastMatrix<double, 3, 6> const& a, bool zero_below);

// Inverse of a 3x3 matrix by elimination on [m | I] after scaling every row to a mean
// magnitude of 1. A singular matrix is not detected: its result holds infinities or NaNs.
Matrix3x3 InverseMatrix(Matrix3x3 const& m);

}  // namespace orv::Math
