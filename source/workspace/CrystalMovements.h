// The crystal images of the workspace as one chain of rigid movements: closure movements
// (symmetry operators bringing copies next to the asymmetric unit) and lattice steps
// (translations to the neighbouring cells). Walking the chain from the protein in place,
// each entry applied to the result of the previous ones, visits every image once.
#pragma once

#include "FastMatrix.h"

#include <deque>

namespace crystal_movements {

using Movement = orv::Math::SpatialMovement3D;
using Vector = orv::Math::Vector3D;

// The movement of a packed rotation (three angles in degrees) followed by a translation.
Movement FromPackedAngles(double const (&angles)[3], double const (&translation)[3]);

// The steps that visit every neighbouring cell of up to three crystal axes once: the
// leading axes whose largest absolute coordinate is a finite number of at least 1 count
// (raises "Valid crystal axes are missing" when none does); 3^Dim - 1 steps, each the
// offset from the previously visited cell to the next one.
std::deque<Vector> LatticeSteps(double const (*axes)[3]);

// Appends the movement chain: the lattice steps, then for every closure movement C the
// movement from the last neighbouring cell of the previous image to C, and the lattice
// steps again. Empty lists give an empty chain.
template <typename Steps, typename Closures>
void AppendSymmetryMovements(Steps const& steps, Closures const& closures, std::deque<Movement>& out) {
    Vector last_cell = Vector::Nill;
    for (Vector const& step : steps) last_cell += step;
    auto const append_steps = [&] {
        for (Vector const& step : steps) out.push_back(Movement{orv::Math::Matrix3x3::Identity, step});
    };
    append_steps();
    Movement previous{orv::Math::Matrix3x3::Identity, Vector::Nill};
    for (Movement const& closure : closures) {
        Movement const last_image{previous.rotation, previous.translation + last_cell};
        out.push_back(last_image.Inverse().Then(closure));
        append_steps();
        previous = closure;
    }
}

}  // namespace crystal_movements
