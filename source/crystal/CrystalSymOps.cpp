/*
 * Turns a space group, a cell and a molecule's centre into the movements that reach the
 * neighbouring copies in the crystal. The entry point for PDB data checks the records, chooses
 * between the file's scale matrix and the one recomputed from the cell, and hands its choice to
 * the general routine. That routine inverts the matrix to get the cell vectors, asks the lookup
 * for one Cartesian movement per operator, packs each rotation into three angles and spreads it
 * over the surrounding cells. Results accumulate in the caller's set, so operators already there
 * stay.
 */
#include "CrystalSymOps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <list>
#include <string>

#include "CmnDef.h"
#include "NumberText.h"
#include "CrystalCell.h"
#include "RotationPacking.h"
#include "SpaceGroupLookup.h"

namespace Chemistry {

namespace {

// The numbers as the console listings show them: each "%8.4f ", joined.
std::string ListNumbers(double const* values, unsigned count, double factor = 1.0) {
    std::string text;
    for (unsigned i = 0; i < count; ++i) {
        std::string const number = orv::Numbers::Fixed(values[i] * factor, 4);
        // Pads on the left only: 1 becomes "  1.0000 ", while 12345.6 is already too wide and is
        // listed whole.
        if (number.size() < 8) text.append(8 - number.size(), ' ');
        text += number;
        text += ' ';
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
                // For the identity the unshifted copy would be the molecule itself, so 26 of the
                // 27 combinations remain.
                if (skip_zero_shift && i == 0 && j == 0 && k == 0) continue;
                CrystalSymmetryOperator copy = op;
                int const steps[3] = {i, j, k};
                for (unsigned axis = 0; axis < 3; ++axis) {
                    copy.shift[axis] = static_cast<std::int8_t>(steps[axis]);
                    if (steps[axis] == 0) continue;
                    // Column `axis` of the period is one cell vector in Cartesian coordinates.
                    // With a = 50 along x, step -1 takes 50 from translation[0]; the angles stay
                    // as they are.
                    for (unsigned row = 0; row < 3; ++row)
                        copy.translation[row] += steps[axis] * period(row, axis);
                }
                // The set compares angles and translation only, so of two equal movements the
                // first one inserted stays, with its own shift and error figures.
                operators.insert(copy);
            }
}

int ComputeCrystalSymmetryOperators(CrystalSymmetryOperators& operators, char const* group,
                                    orv::Math::Matrix3x3 const& scale, orv::Math::Vector3D centre,
                                    double max_ortho_error, double max_packing_error) {
    // The set may arrive filled; the difference at the end counts only movements that were new to
    // it.
    std::size_t const initial_count = operators.size();
    orv::Math::Matrix3x3 const period = orv::Math::InverseMatrix(scale);
    // A singular scale matrix would give undefined movements.
    ORV_REQUIRE(IsFinite(period), "CrystalSymOps", "Singular scale matrix");

    std::list<orv::Math::SpatialMovement3D> movements;
    bool const known = orv::Math::ComputeCrystalSymmertyOperators(
        movements, group, orv::Math::SpatialMovement3D{scale, orv::Math::Vector3D::Nill}, centre);
    // Group and matrix are both checked before the first insertion, so these errors leave the set
    // unchanged.
    ORV_REQUIRE(known, "CrystalSymOps",
                  "\"" << group << "\" is unknown crystal symmetry group");

    CrystalSymmetryOperator identity{};
    identity.tag = '#';
    GenerateTranslations(period, identity, operators, true);

    // The lookup leaves out the identity, so each movement here is a real copy and keeps its
    // unshifted version too. For "P 21 21 21" an empty set receives 26 + 3 * 27 = 107 operators if
    // no two coincide.
    for (orv::Math::SpatialMovement3D const& movement : movements) {
        CrystalSymmetryOperator sym_op{};
        sym_op.tag = '#';
        for (unsigned i = 0; i < 3; ++i) sym_op.translation[i] = movement.translation[i];
        orv::Math::PackedRotation const angles =
            orv::Math::PackRotation(movement.rotation, &sym_op.error.ortho, &sym_op.error.pack);
        for (unsigned i = 0; i < 3; ++i) sym_op.angles[i] = angles[i];
        // Lists the matrix and its packed angles first, because the check below ends the
        // computation.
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


// The plain mean of the carbon positions, without weights; it decides which whole-cell shift
// brings each copy next to the molecule.
orv::Math::Vector3D CarbonCenter(pdbData const& pdb) {
    orv::Math::Vector3D sum{};
    unsigned count = 0;
    for (pdbData::ATOM const* atom : pdb.records) {
        // In a four-column PDB name the element C stands second, as in " CA "; calcium, "CA  ",
        // has A there and is passed over.
        if (atom->name[1] != 'C') continue;
        sum += orv::Math::Vector3D{{atom->x, atom->y, atom->z}};
        ++count;
    }
    // Without a carbon atom the centre would be 0 / 0.
    ORV_REQUIRE(count != 0, "CrystalSymOps", "No carbon atoms to find the centre of the molecule");
    return sum * (1.0 / count);
}

int ComputeCrystalSymmetryOperators(CrystalSymmetryOperators& operators, pdbData const& pdb,
                                    double max_ortho_error, double max_packing_error) {
    pdbData::CrystalInfo const& info = pdb.crystal_info;
    ORV_REQUIRE(info.cryst.group[0] != 0, "CrystalSymOps", "CRYST1 record is missing");
    int scale_matrix_rows_count = 0;
    // Counts rows from the top while row i carries the number i + 1 and stops at the first gap:
    // rows 1 and 3 without row 2 count as 1.
    while (scale_matrix_rows_count < 3 &&
           info.scale[scale_matrix_rows_count].n == scale_matrix_rows_count + 1)
        ++scale_matrix_rows_count;
    ORV_REQUIRE(scale_matrix_rows_count == 3, "CrystalSymOps",
                "Missing scale matrix: " << scale_matrix_rows_count << " rows present");

    orv::Math::Matrix3x3 file_scale;
    for (unsigned row = 0; row < 3; ++row)
        for (unsigned column = 0; column < 3; ++column) file_scale(row, column) = info.scale[row].s[column];
    orv::Math::Matrix3x3 const recomputed = ComputeScaleMatrix(info.cryst);
    double const deviation = (file_scale - recomputed).Norm();
    // The stricter of the two limits decides how far the file may differ from its own CRYST1
    // record.
    double const threshold = std::min(max_ortho_error, max_packing_error);

    orv::Math::Matrix3x3 scale = file_scale;
    orv::PrintFunction const print = orv::get_printf_ptr();
    // The negated comparison also sends a NaN deviation here. The file's matrix stays in use after
    // the warning.
    if (!(deviation < threshold)) {
        orv::Color::Push(159);
        print("\nWarning: Scale matrix is inaccurate: deviation from CRYST1 record = %.3g\n", deviation);
        print("\nIn PDB file -> [ %s ]\n", ListNumbers(file_scale.e, 9).c_str());
        print("\nRecomputed  -> [ %s ]\n", ListNumbers(recomputed.e, 9).c_str());
        orv::Color::Pop(1);
    } else if (deviation > 1e-8) {
        // Between 1e-8 and the threshold the recomputed matrix replaces the file's; at 1e-8 or
        // less the file's is used without a message.
        print("\nScale matrix was recomputed from CRYST1 record\n");
        // The factor 1000 keeps digits that four decimals would lose: 0.012345 is listed as
        // 12.3450.
        print("\nIn PDB file -> 0.001 x [ %s ]\n", ListNumbers(file_scale.e, 9, 1000).c_str());
        print("\nRecomputed  -> 0.001 x [ %s ]\n", ListNumbers(recomputed.e, 9, 1000).c_str());
        scale = recomputed;
    }
    // The group field is full without a terminator when the name has 14 characters.
    char const* const group_end = std::find(std::begin(info.cryst.group), std::end(info.cryst.group), '\0');
    std::string const group(std::begin(info.cryst.group), group_end);
    return ComputeCrystalSymmetryOperators(operators, group.c_str(), scale, CarbonCenter(pdb),
                                           max_ortho_error, max_packing_error);
}

}  // namespace Chemistry
