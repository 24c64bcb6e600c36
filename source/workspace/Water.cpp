/*
 * Builds the orientations of a water around its one fixed oxygen and answers the rotamer interface
 * for them. CWater makes its rotamers at construction, replaces them in FixHydrogen, or adds one.
 * Each rotamer points at its water's oxygen, owns its hydrogens and sums its energy with the
 * frames it is given. A null oxygen pointer marks the absent water, which has no atoms, no box and
 * no energy.
 */
#include "Water.h"

#include "CmnDef.h"
#include "Elements.h"
#include "FlexibleSCEnergy.h"
#include "Substance.h"
#include "WaterOrientations.h"
#include "aaResType.h"

namespace {

// The values of one oxygen and two hydrogens balance: -0.6 + 2 * 0.3 = 0. Changing one means
// changing the other.
Chemistry::Substance const* WaterOxygenType() {
    static Chemistry::ElementInfo const* const oxygen = Chemistry::ElementInfo::FromTag(8);
    return Chemistry::Substance::Make(oxygen, -0.6, -1);
}

Chemistry::Substance const* WaterHydrogenType() { return Chemistry::Substance::Make(Chemistry::ElementInfo::H, 0.3, -1); }

}  // namespace

CWater::CWater(orv::Math::Vector3D const& oxygenPosition) : oxygen(WaterOxygenType(), oxygenPosition) {
    // The rotamers keep the address of the member oxygen, so this object must stay where it is
    // while they exist.
    for (auto const& [h1, h2] : water_orientations::DefaultOrientations(oxygenPosition))
        AddRotamer(new CWaterRotamer(&oxygen, h1, h2));
}

CWater::CWater(orv::deserlztn_stream&) { ORV_NOT_IMPLEMENTED(kWaterUnit); }

TRotameric* CWater::CreateSpatialClone(orv::Math::SpatialMovement3D const&) const { ORV_NOT_IMPLEMENTED(kWaterUnit); }

void CWater::ShallowMove(orv::Math::SpatialMovement3D const&) { ORV_NOT_IMPLEMENTED(kWaterUnit); }

void CWater::Serialize(orv::serialztn_stream&) const { ORV_NOT_IMPLEMENTED(kWaterUnit); }

// A water stays registered and unchanged: only frame groups withdraw themselves.
void CWater::DeleteObject() {}

// The axis is perpendicular to the O-H direction, and six steps of 60 degrees turn the free
// hydrogen. The erase comes first, so the new orientations replace the old ones instead of joining
// them.
std::uint16_t CWater::FixHydrogen(double const (&h)[3]) {
    orv::Math::Vector3D const hydrogen{h[0], h[1], h[2]};
    orv::Math::Vector3D const axis = water_orientations::FixingAxis(oxygen.position, hydrogen);
    EraseAllRotamers();
    auto const pairs = water_orientations::RotatedOrientations(oxygen.position, hydrogen, axis, 6);
    for (auto const& [h1, h2] : pairs) AddRotamer(new CWaterRotamer(&oxygen, h1, h2));
    return static_cast<std::uint16_t>(pairs.size());
}

TUPEX::IRotamer* CWater::CreateRotamer(double const (&h1)[3], double const (&h2)[3]) {
    return AddRotamer(new CWaterRotamer(&oxygen, {h1[0], h1[1], h1[2]}, {h2[0], h2[1], h2[2]}));
}

TUPEX::IRotamer* CWater::CreateEmptyRotamer() {
    // Reusing the rotamer with the null oxygen keeps the absent state single, however often this
    // is called.
    for (TRotamer* const rotamer : rotamers)
        if (rotamer->AsWater()->oxygen == nullptr) return rotamer;
    return AddRotamer(new CWaterRotamer(nullptr, orv::Math::Vector3D::Nill, orv::Math::Vector3D::Nill));
}

CWaterRotamer::CWaterRotamer(Chemistry::Atom* oxygenAtom, orv::Math::Vector3D const& h1, orv::Math::Vector3D const& h2)
    : oxygen(oxygenAtom) {
    // Leaves the shapes empty, which the energy, box and atom queries rely on.
    if (oxygen == nullptr) return;
    H1 = Chemistry::Atom(WaterHydrogenType(), h1);
    H2 = Chemistry::Atom(WaterHydrogenType(), h2);
    // The spheres carry the addresses of H1 and H2, so both are assigned first, and a copied
    // rotamer's shapes would still point into the source.
    for (Chemistry::Atom* const atom : {oxygen, &H1, &H2}) shapes.AddSphere(atom->position, atom->InteractionRadius(), atom);
}

CWaterRotamer::CWaterRotamer(orv::deserlztn_stream&) { ORV_NOT_IMPLEMENTED(kWaterUnit); }

void CWaterRotamer::Serialize(orv::serialztn_stream&) const { ORV_NOT_IMPLEMENTED(kWaterUnit); }

void CWaterRotamer::ShallowMove(orv::Math::SpatialMovement3D const&) { ORV_NOT_IMPLEMENTED(kWaterUnit); }

void CWaterRotamer::AppendToFile(char const*, bool) const { ORV_NOT_IMPLEMENTED(kWaterUnit); }

namespace {

// The energy of the orientation's atoms with the frame's atoms; 0 when either has none.
double FrameEnergy(CWaterRotamer::Shapes& shapes, TRotamer::Hierarchy& frame) {
    if (!shapes.isNotEmpty() || !frame.isNotEmpty()) return 0.0;
    Chemistry::PairwiseEnergy handler(Chemistry::Atom::PwEnergyCalculator::Default);
    shapes.GetBVHRoot()->FindClashes(frame.GetBVHRoot(), &handler, 65535);
    return handler.sum;
}

}  // namespace

void CWaterRotamer::AddFrame(Hierarchy& frame) { frameEnergy += FrameEnergy(shapes, frame); }

// The energy is computed again, not remembered, so it cancels what AddFrame added only while the
// frame's atoms are unchanged, and then up to rounding.
void CWaterRotamer::RemoveFrame(Hierarchy& frame) { frameEnergy -= FrameEnergy(shapes, frame); }

double CWaterRotamer::GetSelfEnergy() const { return frameEnergy; }

TRotamer::Box& CWaterRotamer::ExtendBoundingBox(Box& box) const {
    if (oxygen == nullptr) return box;
    return box << *shapes.get_BoundingBox();
}

TUPEX::ResidueType CWaterRotamer::AcidType() const {
    static TUPEX::ResidueType const water{Chemistry::ResidueType("HOH", false)};
    return water;
}

std::uint16_t CWaterRotamer::GetAtoms(TUPEX::AtomInfo* out) const {
    if (oxygen == nullptr) return 0;
    // A null array asks for the count alone; otherwise it needs room for three entries.
    if (out != nullptr) {
        out[0] = MakeAtomInfo(*oxygen, " O  ");
        out[1] = MakeAtomInfo(H1, " H1 ");
        out[2] = MakeAtomInfo(H2, " H2 ");
    }
    return 3;
}

std::uint8_t CWaterRotamer::GetAngles(float*, float*) const { return 0; }
