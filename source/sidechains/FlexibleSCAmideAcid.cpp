/*
 * Builds the end groups of four side chains from internal coordinates: a bond length, an angle and
 * a chi torsion for each step. GetLevels lists a residue's levels from the backbone outward,
 * InitializeAtoms registers each level's atoms with element and charge, and BuildConformation sets
 * their positions for one chi. The builder is the state passed along the chain: a level starts
 * where the one before it left the builder, so levels must be built in list order. The last level
 * hands over to PlaceAmide or PlaceCarboxylate, which the short and the long residue of each kind
 * share.
 */
#include "FlexibleSCAmideAcid.h"

#include "Elements.h"

namespace Chemistry::FlexibleSideChain_Types {

namespace {

// The amide charges cancel: 0.55 - 0.55 - 0.6 + 2 * 0.3 = 0, so a change to one needs a matching
// change in another to keep the group neutral.
constexpr double kAmideCarbonCharge = 0.55;
constexpr double kAmideOxygenCharge = -0.55;
constexpr double kAmideNitrogenCharge = -0.6;
constexpr double kAmideHydrogenCharge = 0.3;
// Carbon and two oxygens give 0.36 - 2 * 0.6 = -0.84; the -0.16 that GlutamicAcid puts on CG
// brings the sum to -1.
constexpr double kCarboxylCarbonCharge = 0.36;
constexpr double kCarboxylOxygenCharge = -0.6;

// Both acceptor directions of an oxygen in the plane of its group, at 120 degrees to the
// C-O bond: cis and trans to the carbon two bonds back. The builder stands on the oxygen.
void PlaceAcceptorDirections(Oxygen& oxygen, Builder const& onOxygen) {
    oxygen.directions[0] = onOxygen.BuildDirection(orv::TrigInfo::Deg_120, orv::TrigInfo::Zero);
    oxygen.directions[1] = onOxygen.BuildDirection(orv::TrigInfo::Deg_120, orv::TrigInfo::Pi);
}

// The amide group from the builder on its carbon: the oxygen at chi on a copy, then the
// nitrogen opposite it, onto which the builder moves, and the two hydrogens trans and cis
// to the carbon two bonds back.
void PlaceAmide(Group::AmineOxide& amide, Builder& onCarbon, Dihedral const& chi) {
    // The copy keeps onCarbon on the carbon, from which the nitrogen must still be placed.
    Builder toOxygen = onCarbon;
    amide.oxygen.position = toOxygen.MoveToNextPoint(1.231, Deci(1208), chi);
    PlaceAcceptorDirections(amide.oxygen, toOxygen);
    // This moves the caller's own builder, so the hydrogens below are built from the nitrogen and
    // not from the carbon.
    amide.nitrogen.position = onCarbon.MoveToNextPoint(1.328, Deci(1164), AngleOpposite(chi));
    // BuildNextPoint leaves the builder on the nitrogen, so both hydrogens start from the same
    // place. At Pi, hydrogen1 points away from the carbon two bonds back and so lies on the
    // oxygen's side.
    amide.hydrogen1.position =
        onCarbon.BuildNextPoint(0.9, orv::TrigInfo::Deg_120, orv::TrigInfo::Pi, &amide.hydrogen1.direction);
    amide.hydrogen2.position =
        onCarbon.BuildNextPoint(0.9, orv::TrigInfo::Deg_120, orv::TrigInfo::Zero, &amide.hydrogen2.direction);
}

// The carboxylate oxygens at chi and chi + 180, each from its own copy of the builder on
// the carbon, which does not move.
void PlaceCarboxylate(Group::Dioxide& carboxylate, Builder const& onCarbon, Dihedral const& chi) {
    Builder toFirst = onCarbon;
    carboxylate.oxygen1.position = toFirst.MoveToNextPoint(1.249, Deci(1184), chi);
    PlaceAcceptorDirections(carboxylate.oxygen1, toFirst);
    Builder toSecond = onCarbon;
    // Both oxygens use the same length and angle, so turning chi by 180 degrees only exchanges
    // their places: chi 30 gives 30 and 210, chi 210 gives 210 and 30.
    carboxylate.oxygen2.position = toSecond.MoveToNextPoint(1.249, Deci(1184), AngleOpposite(chi));
    PlaceAcceptorDirections(carboxylate.oxygen2, toSecond);
}

}  // namespace

// Asparagine: its own CB torsion; level 2 registers the oxygen first.

Asparagine::Asparagine() : FlexibleSideChain_with_fixed_CB(ResidueType(ResidueType::ASN, 0), 0.0) {}

// The list receives pointers to members of this object, which keeps ownership of its levels.
void Asparagine::GetLevels(LevelList& levels) {
    levels.push_back(&level1_);
    levels.push_back(&level2_);
}

// Of the four residues here only this one overrides the CB placement; the others use the inherited
// one.
void Asparagine::BuildFixedAtoms(Builder& builder) { PlaceCB(builder, 1.53, 1105, -1232); }

void Asparagine::Level_1::InitializeAtoms(Info const*) {
    Enter(*this, AtomId::CG, cg, ElementInfo::C, kAmideCarbonCharge);
}

void Asparagine::Level_1::BuildConformation(Builder& builder, Dihedral const& chi) {
    // The builder now stands on CG, so the chi of level 2 turns the amide about the CB-CG bond.
    cg.position = builder.MoveToNextPoint(1.516, Deci(1126), chi);
}

// The number of Enter calls equals the first argument of the level's Level_ATI base, here 4; the
// two must change together.
void Asparagine::Level_2::InitializeAtoms(Info const*) {
    Enter(*this, AtomId::OD1, oxygen, ElementInfo::O, kAmideOxygenCharge);
    Enter(*this, AtomId::ND2, nitrogen, ElementInfo::N, kAmideNitrogenCharge);
    Enter(*this, AtomId::Raw("1HD2"), hydrogen1, ElementInfo::H, kAmideHydrogenCharge);
    Enter(*this, AtomId::Raw("2HD2"), hydrogen2, ElementInfo::H, kAmideHydrogenCharge);
}

void Asparagine::Level_2::BuildConformation(Builder& builder, Dihedral const& chi) {
    PlaceAmide(*this, builder, chi);
}

// Glutamine: level 3 registers the nitrogen first.

Glutamine::Glutamine() : FlexibleSideChain_with_fixed_CB(ResidueType(ResidueType::GLN, 0), 0.0) {}

void Glutamine::GetLevels(LevelList& levels) {
    levels.push_back(&level1_);
    levels.push_back(&level2_);
    levels.push_back(&level3_);
}

void Glutamine::Level_1::InitializeAtoms(Info const*) { Enter(*this, AtomId::CG, cg, ElementInfo::C, 0.0); }

void Glutamine::Level_1::BuildConformation(Builder& builder, Dihedral const& chi) {
    // GlutamicAcid uses the same length and angle for its CG. The step onto the carbon of the end
    // group takes 1.516 and 1126 in all four residues, whether that carbon is CG or CD.
    cg.position = builder.MoveToNextPoint(1.52, Deci(1141), chi);
}

void Glutamine::Level_2::InitializeAtoms(Info const*) {
    Enter(*this, AtomId::CD, cd, ElementInfo::C, kAmideCarbonCharge);
}

void Glutamine::Level_2::BuildConformation(Builder& builder, Dihedral const& chi) {
    cd.position = builder.MoveToNextPoint(1.516, Deci(1126), chi);
}

void Glutamine::Level_3::InitializeAtoms(Info const*) {
    // Energy sums go through a level's atoms in registration order, so reordering these calls can
    // change the rounding of the results. PlaceAmide writes to named members and does not depend
    // on this order.
    Enter(*this, AtomId::NE2, nitrogen, ElementInfo::N, kAmideNitrogenCharge);
    Enter(*this, AtomId::OE1, oxygen, ElementInfo::O, kAmideOxygenCharge);
    Enter(*this, AtomId::Raw("1HE2"), hydrogen1, ElementInfo::H, kAmideHydrogenCharge);
    Enter(*this, AtomId::Raw("2HE2"), hydrogen2, ElementInfo::H, kAmideHydrogenCharge);
}

void Glutamine::Level_3::BuildConformation(Builder& builder, Dihedral const& chi) {
    PlaceAmide(*this, builder, chi);
}

// Aspartate.

AsparticAcid::AsparticAcid() : FlexibleSideChain_with_fixed_CB(ResidueType(ResidueType::ASP, 0), -0.16) {}

void AsparticAcid::GetLevels(LevelList& levels) {
    levels.push_back(&level1_);
    levels.push_back(&level2_);
}

void AsparticAcid::Level_1::InitializeAtoms(Info const*) {
    Enter(*this, AtomId::CG, cg, ElementInfo::C, kCarboxylCarbonCharge);
}

void AsparticAcid::Level_1::BuildConformation(Builder& builder, Dihedral const& chi) {
    cg.position = builder.MoveToNextPoint(1.516, Deci(1126), chi);
}

void AsparticAcid::Level_2::InitializeAtoms(Info const*) {
    Enter(*this, AtomId::OD1, oxygen1, ElementInfo::O, kCarboxylOxygenCharge);
    Enter(*this, AtomId::OD2, oxygen2, ElementInfo::O, kCarboxylOxygenCharge);
}

void AsparticAcid::Level_2::BuildConformation(Builder& builder, Dihedral const& chi) {
    // The level itself is passed as the Dioxide, a private base, so the positions land in the
    // atoms registered above.
    PlaceCarboxylate(*this, builder, chi);
}

// Glutamate.

GlutamicAcid::GlutamicAcid() : FlexibleSideChain_with_fixed_CB(ResidueType(ResidueType::GLU, 0), 0.0) {}

void GlutamicAcid::GetLevels(LevelList& levels) {
    levels.push_back(&level1_);
    levels.push_back(&level2_);
    levels.push_back(&level3_);
}

void GlutamicAcid::Level_1::InitializeAtoms(Info const*) { Enter(*this, AtomId::CG, cg, ElementInfo::C, -0.16); }

void GlutamicAcid::Level_1::BuildConformation(Builder& builder, Dihedral const& chi) {
    cg.position = builder.MoveToNextPoint(1.52, Deci(1141), chi);
}

void GlutamicAcid::Level_2::InitializeAtoms(Info const*) {
    Enter(*this, AtomId::CD, cd, ElementInfo::C, kCarboxylCarbonCharge);
}

void GlutamicAcid::Level_2::BuildConformation(Builder& builder, Dihedral const& chi) {
    cd.position = builder.MoveToNextPoint(1.516, Deci(1126), chi);
}

void GlutamicAcid::Level_3::InitializeAtoms(Info const*) {
    Enter(*this, AtomId::OE1, oxygen1, ElementInfo::O, kCarboxylOxygenCharge);
    Enter(*this, AtomId::OE2, oxygen2, ElementInfo::O, kCarboxylOxygenCharge);
}

void GlutamicAcid::Level_3::BuildConformation(Builder& builder, Dihedral const& chi) {
    PlaceCarboxylate(*this, builder, chi);
}

}  // namespace Chemistry::FlexibleSideChain_Types
