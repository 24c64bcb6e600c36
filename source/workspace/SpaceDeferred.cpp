// Operations of the workspace and its objects that are declared but not built yet: each
// raises "This feature has not been implemented yet" until its own source file takes it.
#include "CmnDef.h"
#include "Residue.h"
#include "Space.h"
#include "Water.h"

// Energy pipeline.
void CConformationalSpace::ComputeInteractionGraph(char const*) { ORV_NOT_IMPLEMENTED(kSpaceUnit); }
void CConformationalSpace::UpdateInteractionGraph() { ORV_NOT_IMPLEMENTED(kSpaceUnit); }
void CConformationalSpace::UpdateSelfEnergies(MovementList const&) { ORV_NOT_IMPLEMENTED(kSpaceUnit); }
void CConformationalSpace::ConsiderFrame(Hierarchy*, signed char, bool, CResidue const*) {
    ORV_NOT_IMPLEMENTED(kSpaceUnit);
}

// Optimisation and solution.
float CConformationalSpace::DeriveOptimum(char const*, TUPEX::OptConstraints const*) {
    ORV_NOT_IMPLEMENTED(kSpaceUnit);
}
unsigned short CConformationalSpace::GetSSBONDs(TUPEX::IRotamer const**, TUPEX::IRotamer const**, char) const {
    ORV_NOT_IMPLEMENTED(kSpaceUnit);
}
signed char GetSelfEnergy(void const*, unsigned short, float*) { ORV_NOT_IMPLEMENTED(kSpaceUnit); }

// Crystal closure.
bool CConformationalSpace::UseCrystalClosureSymmetry(double const*, double const*, char const*) {
    ORV_NOT_IMPLEMENTED(kSpaceUnit);
}
void CConformationalSpace::SetCrystalCellClosure(unsigned short, TUPEX::Movement3D const*) {
    ORV_NOT_IMPLEMENTED(kSpaceUnit);
}
void CConformationalSpace::SetMainCrystalAxes(double const (*)[3]) { ORV_NOT_IMPLEMENTED(kSpaceUnit); }
void CConformationalSpace::ComputeSymmetryOperators(MovementList&) const { ORV_NOT_IMPLEMENTED(kSpaceUnit); }

// Pairwise energy update.
void CConformationalSpace::UpdatePairwiseEnergies(MovementList const&) { ORV_NOT_IMPLEMENTED(kSpaceUnit); }

// Disulfide bonds.
void CConformationalSpace::ResolveDisulfideBonds() { ORV_NOT_IMPLEMENTED(kSpaceUnit); }

// Text files of the interaction graph.
void CConformationalSpace::WriteInteractionGraph(char const*, bool) const { ORV_NOT_IMPLEMENTED(kSpaceUnit); }
void CConformationalSpace::WriteRotamersInfo(char const*, bool) const { ORV_NOT_IMPLEMENTED(kSpaceUnit); }

// Waters.
CWater::CWater(orv::Math::Vector3D const&) { ORV_NOT_IMPLEMENTED(kWaterUnit); }
CWater::CWater(orv::deserlztn_stream&) { ORV_NOT_IMPLEMENTED(kWaterUnit); }
TRotameric* CWater::CreateSpatialClone(orv::Math::SpatialMovement3D const&) const { ORV_NOT_IMPLEMENTED(kWaterUnit); }
void CWater::ShallowMove(orv::Math::SpatialMovement3D const&) { ORV_NOT_IMPLEMENTED(kWaterUnit); }
void CWater::Serialize(orv::serialztn_stream&) const { ORV_NOT_IMPLEMENTED(kWaterUnit); }
void CWater::DeleteObject() { ORV_NOT_IMPLEMENTED(kWaterUnit); }
std::uint16_t CWater::FixHydrogen(double const (&)[3]) { ORV_NOT_IMPLEMENTED(kWaterUnit); }
TUPEX::IRotamer* CWater::CreateRotamer(double const (&)[3], double const (&)[3]) { ORV_NOT_IMPLEMENTED(kWaterUnit); }
TUPEX::IRotamer* CWater::CreateEmptyRotamer() { ORV_NOT_IMPLEMENTED(kWaterUnit); }

CWaterRotamer::CWaterRotamer(Chemistry::Atom*, orv::Math::Vector3D const&, orv::Math::Vector3D const&) {
    ORV_NOT_IMPLEMENTED(kWaterUnit);
}
CWaterRotamer::CWaterRotamer(orv::deserlztn_stream&) { ORV_NOT_IMPLEMENTED(kWaterUnit); }
void CWaterRotamer::Serialize(orv::serialztn_stream&) const { ORV_NOT_IMPLEMENTED(kWaterUnit); }
void CWaterRotamer::AddFrame(Hierarchy&) { ORV_NOT_IMPLEMENTED(kWaterUnit); }
void CWaterRotamer::RemoveFrame(Hierarchy&) { ORV_NOT_IMPLEMENTED(kWaterUnit); }
double CWaterRotamer::GetSelfEnergy() const { ORV_NOT_IMPLEMENTED(kWaterUnit); }
CWaterRotamer::Box& CWaterRotamer::ExtendBoundingBox(Box&) const { ORV_NOT_IMPLEMENTED(kWaterUnit); }
void CWaterRotamer::ShallowMove(orv::Math::SpatialMovement3D const&) { ORV_NOT_IMPLEMENTED(kWaterUnit); }
TUPEX::ResidueType CWaterRotamer::AcidType() const { ORV_NOT_IMPLEMENTED(kWaterUnit); }
std::uint16_t CWaterRotamer::GetAtoms(TUPEX::AtomInfo*) const { ORV_NOT_IMPLEMENTED(kWaterUnit); }
std::uint8_t CWaterRotamer::GetAngles(float*, float*) const { ORV_NOT_IMPLEMENTED(kWaterUnit); }
void CWaterRotamer::AppendToFile(char const*, bool) const { ORV_NOT_IMPLEMENTED(kWaterUnit); }
