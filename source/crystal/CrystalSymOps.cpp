#include "CrystalSymOps.h"

#include <cmath>
#include <cstdio>
#include <list>
#include <string>

#include "CmnDef.h"
#include "RotationPacking.h"
#include "SpaceGroupLookup.h"

namespace Chemistry {

namespace {

// The numbers as the console listings show them: each "%8.4f ", joined.
std::string ListNumbers(double const* values, unsigned count, double factor = 1.0) {
    std::string text;
    char number[64];
    for (unsigned i = 0; i < count; ++i) {
        std::snprintf(number, sizeof number, "%8.4f ", values[i] * factor);
        text += number;
    }
    return text;
}

bool IsFinite(orv::Math::Matrix3x3 const& m) {
    for (double value : m.e)
        if (!std::isfinite(value)) return false;
    return true;
}

}  // namespace

void GenerateTranslations(orv::Math::Matrix3x3 const& period, CrystalSymmetryOperator const& op,
                          CrystalSymmetryOperators& operators, bool skip_zero_shift) {
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j)
            for (int k = -1; k <= 1; ++k) {
                if (skip_zero_shift && i == 0 && j == 0 && k == 0) continue;
                CrystalSymmetryOperator copy = op;
                int const steps[3] = {i, j, k};
                for (unsigned axis = 0; axis < 3; ++axis) {
                    copy.shift[axis] = static_cast<std::int8_t>(steps[axis]);
                    if (steps[axis] == 0) continue;
                    for (unsigned row = 0; row < 3; ++row)
                        copy.translation[row] += steps[axis] * period(row, axis);
                }
                operators.insert(copy);
            }
}

int ComputeCrystalSymmetryOperators(CrystalSymmetryOperators& operators, char const* group,
                                    orv::Math::Matrix3x3 const& scale, orv::Math::Vector3D centre,
                                    double max_ortho_error, double max_packing_error) {
    std::size_t const initial_count = operators.size();
    orv::Math::Matrix3x3 const period = orv::Math::InverseMatrix(scale);
    // A singular scale matrix would give undefined movements.
    ORV_ASSERT(IsFinite(period), "CrystalSymOps", "Singular scale matrix");

    std::list<orv::Math::SpatialMovement3D> movements;
    bool const known = orv::Math::ComputeCrystalSymmertyOperators(
        movements, group, orv::Math::SpatialMovement3D{scale, orv::Math::Vector3D::Nill}, centre);
    ORV_ASSERT_AS(known, "sym_op_count != 0", "CrystalSymOps",
                  "\"" << group << "\" is unknown crystal symmetry group");

    CrystalSymmetryOperator identity{};
    identity.tag = '#';
    GenerateTranslations(period, identity, operators, true);

    for (orv::Math::SpatialMovement3D const& movement : movements) {
        CrystalSymmetryOperator sym_op{};
        sym_op.tag = '#';
        for (unsigned i = 0; i < 3; ++i) sym_op.translation[i] = movement.translation[i];
        orv::Math::PackedRotation const angles =
            orv::Math::PackRotation(movement.rotation, &sym_op.error.ortho, &sym_op.error.pack);
        for (unsigned i = 0; i < 3; ++i) sym_op.angles[i] = angles[i];
        if (sym_op.error.ortho > max_ortho_error) {
            orv::get_printf_ptr()("\nMatrix -> [ %s ]\n", ListNumbers(movement.rotation.e, 9).c_str());
            orv::get_printf_ptr()("\nPacked  -> [ %s ]\n", ListNumbers(sym_op.angles, 3).c_str());
        }
        ORV_ASSERT(sym_op.error.ortho < max_ortho_error, "CrystalSymOps",
                   "Rotation matrix is not orthogonal: screw = " << sym_op.error.ortho);
        ORV_ASSERT(sym_op.error.pack < max_packing_error, "CrystalSymOps",
                   "Failed to pack rotation matrix: packing_error = " << sym_op.error.pack);
        GenerateTranslations(period, sym_op, operators, false);
    }
    return static_cast<int>(operators.size() - initial_count);
}

}  // namespace Chemistry
