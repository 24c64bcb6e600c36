// Crystal settings of the workspace: closure movements (given, or computed from a cell and
// a space group) and lattice steps, each settable once and only before the energy
// pipeline has used them, and the movement chain the pipeline walks.
#include "Space.h"

#include "CallFailure.h"
#include "CrystalCell.h"
#include "CrystalMovements.h"
#include "CrystalSymOps.h"
#include "InterfaceCall.h"
#include "Residue.h"

#include <cmath>

namespace {

// True once the energy pipeline has applied frames and backbones to some rotamer: self
// energies then hold the images of the crystal settings in force at the time.
bool PipelineHasRun(CConformationalSpace const& space) {
    unsigned fresh = 0;
    return space.CountRotamers(&fresh) != fresh;
}

// A list is filled once, never while the workspace file locked the settings, and never
// after the pipeline ran with the settings as they were.
void RefuseCrystalChange(CConformationalSpace const& space, bool listFilled) {
    if (space.crystalLock || listFilled || PipelineHasRun(space)) ORV_NOT_IMPLEMENTED(kSpaceUnit);
}

}  // namespace

void CConformationalSpace::SetCrystalCellClosure(unsigned short count, TUPEX::Movement3D const* movements) try {
    TUPEX::InterfaceCall const call(this);
    ORV_REQUIRE(count == 0 || movements != nullptr, kSpaceUnit, "Null pointer argument");
    RefuseCrystalChange(*this, !closureMovements.empty());
    for (unsigned short k = 0; k < count; ++k)
        for (unsigned i = 0; i < 3; ++i)
            ORV_REQUIRE(std::isfinite(movements[k].angles[i]) && std::isfinite(movements[k].translation[i]),
                       kSpaceUnit,
                       "SetCrystalCellClosure: movement " << k + 1 << " has a value that is not a finite number");
    for (unsigned short k = 0; k < count; ++k)
        closureMovements.push_back(crystal_movements::FromPackedAngles(movements[k].angles, movements[k].translation));
    SetPersistency(false, true);
} catch (...) {
    TUPEX::CallFailed(this);
}

bool CConformationalSpace::UseCrystalClosureSymmetry(double const* lengths, double const* angles, char const* group) try {
    TUPEX::InterfaceCall const call(this);
    RefuseCrystalChange(*this, !closureMovements.empty());
    ORV_REQUIRE(lengths != nullptr && angles != nullptr, kSpaceUnit, "Null pointer argument");
    if (!TUPEX::TextGiven(group, "\nFailed to use the crystal symmetry of space group ", "space group")) return false;
    try {
        ORV_REQUIRE(rMap.size() != 0, kSpaceUnit, "Workspace must contain some residues in order to invlolve crystal symmetry");

        Chemistry::pdbData::CRYST1 cell;
        cell.a = lengths[0];
        cell.b = lengths[1];
        cell.c = lengths[2];
        cell.alpha = angles[0];
        cell.beta = angles[1];
        cell.gamma = angles[2];

        orv::Math::Matrix3x3 const scale = Chemistry::ComputeScaleMatrix(cell);
        Chemistry::CrystalSymmetryOperators operators;
        int const added = Chemistry::ComputeCrystalSymmetryOperators(operators, group, scale, ResiduesCarbonCenter(),
                                                                     0.0003, 0.0002);
        orv::get_printf_ptr()("\n");
        for (Chemistry::CrystalSymmetryOperator const& op : operators)
            closureMovements.push_back(crystal_movements::FromPackedAngles(op.angles, op.translation));
        if (added != 0) {
            orv::Color::Scope colour(165);
            orv::get_printf_ptr()("\n%i operators have been involved for crystal symmetry closure\n", added);
        }
        // The self energies and tables of earlier computations no longer hold.
        SetPersistency(false, true);
        return true;
    } catch (char const* text) {
        orv::Color::Scope colour(159);
        orv::get_printf_ptr()("\n%s\n", text);
        return false;
    } catch (...) {
        return false;
    }
} catch (...) {
    TUPEX::CallFailed(this);
}

void CConformationalSpace::SetMainCrystalAxes(double const (*axes)[3]) try {
    TUPEX::InterfaceCall const call(this);
    RefuseCrystalChange(*this, !latticeSteps.empty());
    latticeSteps = crystal_movements::LatticeSteps(axes);
    SetPersistency(false, true);
} catch (...) {
    TUPEX::CallFailed(this);
}

void CConformationalSpace::ComputeSymmetryOperators(MovementList& out) const {
    crystal_movements::AppendSymmetryMovements(latticeSteps, closureMovements, out);
}
