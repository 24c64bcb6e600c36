// Boxes that follow rigid movements. A k-DOP box cannot be rotated as it stands, so the
// corners of the polytope it describes are computed, moved, and bounded again by a new box.
#pragma once

#include "FastMatrix.h"
#include "LinearContainers.h"
#include "MinMaxInfo.h"

#include <cstdint>
#include <vector>

// The inverse of the matrix whose rows are three distinct axes i < j < k: it turns three
// plane offsets into the point where the three face planes meet.
struct kDOPsResolvent {
    orv::Math::Matrix3x3 inverse;
    std::uint8_t axes[3];
};

// The process-wide resolvents, one per triple of axes with independent normals; empty
// until Count_kDOPs_Resolvents fills it.
std::vector<kDOPsResolvent>& kDOPs_Resolvents();

// Fills the resolvents on the first call and returns their number.
int Count_kDOPs_Resolvents();

// Most vertices ComputeVertices can write: eight candidates per resolvent.
inline constexpr unsigned kMaxPolytopeCandidates = 8 * 4;

// Writes the corners of the box's polytope at out (room for kMaxPolytopeCandidates points)
// and returns their number: 0 for an empty box. A candidate is kept when it lies inside the
// box within in_tol and no kept corner lies within dup_tol of it on every coordinate.
std::uint16_t ComputeVertices(orv::kDOPs::Box const& box, orv::Math::Vector3D* out, double dup_tol,
                              double in_tol);

// A box together with the corners of its polytope, so that it can be moved again and again.
struct MovableBoundingBox : orv::kDOPs::Box {
    // The empty box, without corners.
    MovableBoundingBox() : orv::kDOPs::Box(*orv::kDOPs::Box::Empty) {}

    // Takes the box and computes its corners.
    MovableBoundingBox& operator=(orv::kDOPs::Box const& box);
    MovableBoundingBox& operator=(MovableBoundingBox const& other);

    // Moves the corners (rotation, then translation) and bounds them by the box again.
    void Move(orv::Math::SpatialMovement3D const& movement);

    orv::Memory::SmartContainer<orv::Memory::Allocator<orv::Math::Vector3D, false, false>, 50> vertices;

private:
    void CopyVertices(orv::Math::Vector3D const* begin, std::uint32_t count);
};
