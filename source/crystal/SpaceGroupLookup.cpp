/*
 * Finds a group by name and carries each of its operators except the identity from fractional to
 * Cartesian coordinates, moved by whole cells so that the molecule's image lands near the
 * molecule. The table behind it is filled by the first lookup.
 */
#include "SpaceGroupLookup.h"

#include <cmath>

#include "SpaceGroupTable.h"

orv::Math::SpatialMovement3D ComputeCorrectSymmertyOperator(orv::Math::SpatialMovement3D const& op,
                                                            orv::Math::SpatialMovement3D const& cell,
                                                            orv::Math::Vector3D centre) {
    orv::Math::Matrix3x3 const to_cartesian = orv::Math::InverseMatrix(cell.rotation);
    orv::Math::Vector3D const fractional_centre = cell.rotation * centre + cell.translation;
    orv::Math::Vector3D const image = op.rotation * fractional_centre + op.translation;
    orv::Math::Vector3D shift;
    // Rounds the distance to whole cells and takes them off: centre 0.2 and image 1.3 give
    // -floor(1.6) = -1, so the image moves to 0.3. The remaining distance lies from -0.5 up to,
    // but not including, 0.5.
    for (unsigned i = 0; i < 3; ++i) shift[i] = -std::floor(image[i] - fractional_centre[i] + 0.5);

    orv::Math::SpatialMovement3D movement;
    // Read from the right: to fractional, apply the operator, back to Cartesian.
    movement.rotation = (to_cartesian * op.rotation) * cell.rotation;
    movement.translation =
        to_cartesian * (op.rotation * cell.translation + op.translation + shift - cell.translation);
    return movement;
}

namespace orv::Math {

namespace {

// The space-group table, built on the first lookup and read-only afterwards.
SymOpsTable& SpaceGroups() {
    static SymOpsTable db;
    return db;
}

}  // namespace

bool ComputeCrystalSymmertyOperators(std::list<SpatialMovement3D>& movements, char const* group,
                                     SpatialMovement3D const& cell, Vector3D centre) {
    // A failure while building leaves the guard open, so the next lookup builds again.
    static int const group_count = InitializeSymOps(SpaceGroups());
    (void)group_count;
    // Cleared before the search, so an unknown name leaves no old movements behind.
    movements.clear();
    auto const found = SpaceGroups().find(group);
    if (found == SpaceGroups().end()) return false;
    for (SpatialMovement3D const& op : found->second)
        if (!op.IsIdentity()) movements.push_back(ComputeCorrectSymmertyOperator(op, cell, centre));
    return true;
}

}  // namespace orv::Math
