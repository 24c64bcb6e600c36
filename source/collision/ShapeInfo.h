// Shapes: a k-DOP box with the projections of the shape's reference point (an atom's
// centre), by which hierarchies split their shapes, and the variant that carries a payload
// naming what the shape stands for (an atom, a rotamer, a record, a number).
#pragma once

#include "MinMaxInfo.h"

namespace orv::kDOPs {

template <unsigned K>
struct ShapeInfoT : MinMaxInfoT<K> {
    double center[K];
};

// The payload does not own what it points to unless the owning container says so.
template <typename G, typename P>
struct ExtendedShapeInfoTT : ShapeInfoT<G::axes> {
    P payload;
};

using Shape = ShapeInfoT<Geometry::Tetrahedral::axes>;

// Makes the shape the sphere of the radius around the point: the centre is the point's
// projection and every bound lies the radius away from it; a radius that is not above 0
// gives the point shape (minima = maxima = centre).
template <unsigned K>
void AssignSphere(ShapeInfoT<K>& shape, Math::Vector3D const& point, double radius) {
    MinMaxInfoT<K>::Geometry::project_in(point, shape.center);
    for (unsigned i = 0; i < K; ++i) {
        if (radius > 0) {
            shape.min[i] = shape.center[i] - radius;
            shape.max[i] = shape.center[i] + radius;
        } else {
            shape.min[i] = shape.max[i] = shape.center[i];
        }
    }
}

}  // namespace orv::kDOPs
