// The k-DOP box: one slab per fixed axis, each between a minimum and a maximum. It
// bounds atoms, side-chain levels, rotamers and backbones; boxes grow by points, spheres
// and other boxes, are tested for overlap and containment, and are stored as 64 bytes.
#pragma once

#include "FastMatrix.h"
#include "Serialization.h"
#include "kDOPsGeometry.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace orv::kDOPs {

template <unsigned K>
struct MinMaxInfoT {
    static_assert(K == Geometry::Tetrahedral::axes, "boxes are built on the tetrahedral axes");
    using Geometry = kDOPs::Geometry::Tetrahedral;

    double min[K];
    double max[K];

    // The shared empty box (every minimum +DBL_MAX, every maximum -DBL_MAX): the box of a
    // hierarchy without shapes, and the start of every growth. It overlaps no finite box.
    static MinMaxInfoT const* const Empty;
    static MinMaxInfoT const* _reversed_bounds();

    void init_by_reversed_bounds() { *this = *_reversed_bounds(); }

    // Grows the box by a point: each bound moves out to the point's projection if needed.
    MinMaxInfoT& operator<<(Math::Vector3D const& point) {
        double p[K];
        Geometry::project_in(point, p);
        for (unsigned i = 0; i < K; ++i) {
            if (p[i] > max[i]) max[i] = p[i];
            if (p[i] < min[i]) min[i] = p[i];
        }
        return *this;
    }

    // Grows the box by another box: the smaller minima and the larger maxima.
    MinMaxInfoT& operator<<(MinMaxInfoT const& other) {
        for (unsigned i = 0; i < K; ++i) {
            if (other.min[i] < min[i]) min[i] = other.min[i];
            if (other.max[i] > max[i]) max[i] = other.max[i];
        }
        return *this;
    }

    // True when the other box lies inside this one widened by the tolerance on every axis.
    bool contains(MinMaxInfoT const& other, double tolerance) const {
        for (unsigned i = 0; i < K; ++i)
            if (!(other.max[i] - max[i] <= tolerance && min[i] - other.min[i] <= tolerance))
                return false;
        return true;
    }

    // True when each of the eight bounds differs by no more than the tolerance (NaN never does).
    bool isEqual(MinMaxInfoT const& other, double tolerance) const {
        for (unsigned i = 0; i < K; ++i)
            if (!(std::fabs(min[i] - other.min[i]) <= tolerance &&
                  std::fabs(max[i] - other.max[i]) <= tolerance))
                return false;
        return true;
    }

    // Debug print to the standard output, each bound with the caller's printf format.
    void Print(char const* format) const {
        std::printf("\n\t\tMax = [ ");
        for (unsigned i = 0; i < K; ++i) std::printf(format, max[i]);
        std::printf(" ]\n\t\tMin = [ ");
        for (unsigned i = 0; i < K; ++i) std::printf(format, min[i]);
        std::printf(" ]\n");
    }
};

namespace detail {
template <unsigned K>
constexpr MinMaxInfoT<K> MakeReversedBounds() {
    MinMaxInfoT<K> box{};
    for (unsigned i = 0; i < K; ++i) {
        box.min[i] = DBL_MAX;
        box.max[i] = -DBL_MAX;
    }
    return box;
}
// Constant-initialised, so it is ready before any start-up code asks for it.
template <unsigned K>
inline constexpr MinMaxInfoT<K> kReversedBounds = MakeReversedBounds<K>();
}  // namespace detail

template <unsigned K>
MinMaxInfoT<K> const* const MinMaxInfoT<K>::Empty = &detail::kReversedBounds<K>;

template <unsigned K>
MinMaxInfoT<K> const* MinMaxInfoT<K>::_reversed_bounds() {
    return &detail::kReversedBounds<K>;
}

using Box = MinMaxInfoT<Geometry::Tetrahedral::axes>;

// Grows the box by the sphere of the radius around the point; a radius that is not above
// 0 grows it by the point alone.
template <unsigned K>
void ExtendBox(MinMaxInfoT<K>& box, Math::Vector3D const& point, double radius) {
    if (!(radius > 0)) {
        box << point;
        return;
    }
    double p[K];
    MinMaxInfoT<K>::Geometry::project_in(point, p);
    for (unsigned i = 0; i < K; ++i) {
        if (box.min[i] > p[i] - radius) box.min[i] = p[i] - radius;
        if (p[i] + radius > box.max[i]) box.max[i] = p[i] + radius;
    }
}

// Boxes overlap unless on some axis one's minimum exceeds the other's maximum; boxes that
// only touch overlap.
template <unsigned K>
bool Overlap(MinMaxInfoT<K> const& a, MinMaxInfoT<K> const& b) {
    for (unsigned i = 0; i < K; ++i)
        if (b.min[i] > a.max[i] || a.min[i] > b.max[i]) return false;
    return true;
}

// As Overlap, with every gap up to the margin counted as touching.
template <unsigned K>
bool Overlap(MinMaxInfoT<K> const& a, MinMaxInfoT<K> const& b, double margin) {
    for (unsigned i = 0; i < K; ++i)
        if (b.min[i] > margin + a.max[i] || a.min[i] > margin + b.max[i]) return false;
    return true;
}

// The 64-byte record: the minima, then the maxima.
template <unsigned K>
serialztn_stream& operator<<(serialztn_stream& ss, MinMaxInfoT<K> const& box) {
    for (double const value : box.min) ss << value;
    for (double const value : box.max) ss << value;
    return ss;
}

template <unsigned K>
deserlztn_stream& operator>>(deserlztn_stream& ds, MinMaxInfoT<K>& box) {
    for (double& value : box.min) ds >> value;
    for (double& value : box.max) ds >> value;
    return ds;
}

}  // namespace orv::kDOPs
