/*
 * Places the side-chain atoms of ten residue types by internal coordinates, and gives each atom
 * its element and partial charge. A chain builder carries a frame outward from CA: the fixed part
 * places CB, then each level places its atoms from a bond length, a bond angle and its own chi.
 * MoveToNextPoint puts the frame on the new atom, while BuildNextPoint leaves it where it was, so
 * branches are built before the move that continues the chain. Levels therefore depend on running
 * in the order GetLevels lists them, each starting from the frame the previous one left.
 */
#include "FlexibleSCTypes.h"

#include "Elements.h"
#include "Substance.h"

namespace Chemistry::FlexibleSideChain_Types {

void Enter(FlexibleSideChain::Level& level, AtomId name, Atom& atom, ElementInfo const* element,
           double charge) {
    // The type is set before registration, so the level receives an atom that already has it; the
    // -1.0 asks for the default radius.
    atom.type = Substance::Make(element, charge, -1.0);
    level.RegisterAtom(name, atom);
}

FlexibleSideChain_with_fixed_CB::FlexibleSideChain_with_fixed_CB(ResidueType const& res_type, double cbCharge)
    : FlexibleSideChain(res_type) {
    // Glycine has no CB to place, so it derives directly from FlexibleSideChain.
    ORV_ASSERT_AS(res_type.Code != ResidueType::GLY, "res_type != ResidueType::GLY", kFlexibleSCUnit,
                  "Glycine must not be derived from this class");
    cb_.type = Substance::Make(ElementInfo::C, cbCharge, -1.0);
    // The entry holds the address of the member cb_, so it is right only while this object stays
    // where it is.
    fixedAtoms_.assign(AtomId::CB, &cb_);
}

// Angles come in tenths of a degree: 1105 and -1225 mean a bond angle of 110.5 and a torsion of
// -122.5 degrees.
void FlexibleSideChain_with_fixed_CB::PlaceCB(Builder& builder, double bond, int angleTenths, int torsionTenths) {
    cb_.position = builder.MoveToNextPoint(bond, Deci(angleTenths), Deci(torsionTenths));
}

// General CB geometry, used by leucine, methionine, cysteine, serine and lysine; the other types
// with a CB override it with their own numbers.
void FlexibleSideChain_with_fixed_CB::BuildFixedAtoms(Builder& builder) { PlaceCB(builder, 1.53, 1105, -1225); }

// The hydrogen and the two oxygen directions share the tetrahedral angle and lie 120 degrees apart
// in torsion: with chi 60 the hydrogen is at 60 and the directions are at 180 and -60. The frame
// must already be on the oxygen, and it is not moved.
void Group::Hydroxyl::BuildHydroxyl(Builder const& onOxygen, Dihedral const& chi) {
    hydrogen.position = onOxygen.BuildNextPoint(0.83, orv::TrigInfo::Tetra, chi, &hydrogen.direction);
    oxygen.directions[0] = onOxygen.BuildDirection(orv::TrigInfo::Tetra, AnglePlus(chi, orv::TrigInfo::Deg_120));
    oxygen.directions[1] = onOxygen.BuildDirection(orv::TrigInfo::Tetra, AngleMinus(chi, orv::TrigInfo::Deg_120));
}

// Glycine and alanine.

Glycine::Glycine() : FlexibleSideChain(ResidueType(ResidueType::GLY, 0)) {}

Alanine::Alanine() : FlexibleSideChain_with_fixed_CB(ResidueType(ResidueType::ALA, 0), 0.0) {}

void Alanine::BuildFixedAtoms(Builder& builder) { PlaceCB(builder, 1.521, 1104, -1225); }

// Valine.

Valine::Valine() : FlexibleSideChain_with_fixed_CB(ResidueType(ResidueType::VAL, 0), 0.0) {}

void Valine::GetLevels(LevelList& levels) { levels.push_back(&level1_); }

void Valine::BuildFixedAtoms(Builder& builder) { PlaceCB(builder, 1.54, 1115, -1228); }

void Valine::Level_1::InitializeAtoms(Info const*) {
    Enter(*this, AtomId::CG1, cg1, ElementInfo::C, 0.0);
    Enter(*this, AtomId::CG2, cg2, ElementInfo::C, 0.0);
}

// Both carbons are built from the same frame on CB, so their order does not matter. CG2 follows
// CG1 at a fixed offset of 122.8 degrees: chi 180 puts it at 302.8, which is -57.2.
void Valine::Level_1::BuildConformation(Builder& builder, Dihedral const& chi) {
    cg1.position = builder.BuildNextPoint(1.521, Deci(1105), chi);
    cg2.position = builder.BuildNextPoint(1.521, Deci(1105), AnglePlus(chi, Deci(1228)));
}

// Leucine.

Leucine::Leucine() : FlexibleSideChain_with_fixed_CB(ResidueType(ResidueType::LEU, 0), 0.0) {}

// Level 2 needs the frame on CG that level 1 leaves, so the levels are listed from CB outward.
void Leucine::GetLevels(LevelList& levels) {
    levels.push_back(&level1_);
    levels.push_back(&level2_);
}

void Leucine::Level_1::InitializeAtoms(Info const*) { Enter(*this, AtomId::CG, cg, ElementInfo::C, 0.0); }

void Leucine::Level_1::BuildConformation(Builder& builder, Dihedral const& chi) {
    cg.position = builder.MoveToNextPoint(1.53, Deci(1163), chi);
}

void Leucine::Level_2::InitializeAtoms(Info const*) {
    Enter(*this, AtomId::CD1, cd1, ElementInfo::C, 0.0);
    Enter(*this, AtomId::CD2, cd2, ElementInfo::C, 0.0);
}

// The frame stays on CG for both branches; chi 60 puts CD1 at 60 and CD2 at 182.7 degrees.
void Leucine::Level_2::BuildConformation(Builder& builder, Dihedral const& chi) {
    cd1.position = builder.BuildNextPoint(1.521, Deci(1107), chi);
    cd2.position = builder.BuildNextPoint(1.521, Deci(1107), AnglePlus(chi, Deci(1227)));
}

// Isoleucine: CG2 is computed before CG1 but registered after it.

Isoleucine::Isoleucine() : FlexibleSideChain_with_fixed_CB(ResidueType(ResidueType::ILE, 0), 0.0) {}

void Isoleucine::GetLevels(LevelList& levels) {
    levels.push_back(&level1_);
    levels.push_back(&level2_);
}

void Isoleucine::BuildFixedAtoms(Builder& builder) { PlaceCB(builder, 1.54, 1115, -1229); }

void Isoleucine::Level_1::InitializeAtoms(Info const*) {
    Enter(*this, AtomId::CG1, cg1, ElementInfo::C, 0.0);
    Enter(*this, AtomId::CG2, cg2, ElementInfo::C, 0.0);
}

void Isoleucine::Level_1::BuildConformation(Builder& builder, Dihedral const& chi) {
    // This has to precede the move to CG1, which takes the frame off CB, the atom CG2 is bonded
    // to. With chi -60, CG2 is at -184.3, which is 175.7 degrees.
    cg2.position = builder.BuildNextPoint(1.521, Deci(1105), AngleMinus(chi, Deci(1243)));
    // Moving rather than building leaves the frame on CG1, from which level 2 places CD1.
    cg1.position = builder.MoveToNextPoint(1.53, Deci(1104), chi);
}

void Isoleucine::Level_2::InitializeAtoms(Info const*) { Enter(*this, AtomId::CD1, cd1, ElementInfo::C, 0.0); }

void Isoleucine::Level_2::BuildConformation(Builder& builder, Dihedral const& chi) {
    cd1.position = builder.BuildNextPoint(1.513, Deci(1138), chi);
}

// Proline: the ring is not closed; CD goes where chi 1 and chi 2 put it.

Proline::Proline() : FlexibleSideChain_with_fixed_CB(ResidueType(ResidueType::PRO, 0), 0.0) {}

void Proline::GetLevels(LevelList& levels) {
    levels.push_back(&level1_);
    levels.push_back(&level2_);
}

void Proline::BuildFixedAtoms(Builder& builder) { PlaceCB(builder, 1.53, 1040, -1201); }

void Proline::Level_1::InitializeAtoms(Info const*) { Enter(*this, AtomId::CG, cg, ElementInfo::C, 0.0); }

void Proline::Level_1::BuildConformation(Builder& builder, Dihedral const& chi) {
    cg.position = builder.MoveToNextPoint(1.492, Deci(1045), chi);
}

void Proline::Level_2::InitializeAtoms(Info const*) { Enter(*this, AtomId::CD, cd, ElementInfo::C, 0.1); }

// Nothing here ties CD to the backbone nitrogen, so the distance between them depends on the chi
// values given.
void Proline::Level_2::BuildConformation(Builder& builder, Dihedral const& chi) {
    cd.position = builder.MoveToNextPoint(1.503, Deci(1061), chi);
}

// Methionine.

Methionine::Methionine() : FlexibleSideChain_with_fixed_CB(ResidueType(ResidueType::MET, 0), 0.0) {}

void Methionine::GetLevels(LevelList& levels) {
    levels.push_back(&level1_);
    levels.push_back(&level2_);
    levels.push_back(&level3_);
}

// The charges of CG, SD and CE cancel: 0.06 - 0.12 + 0.06 = 0.
void Methionine::Level_1::InitializeAtoms(Info const*) { Enter(*this, AtomId::CG, cg, ElementInfo::C, 0.06); }

void Methionine::Level_1::BuildConformation(Builder& builder, Dihedral const& chi) {
    cg.position = builder.MoveToNextPoint(1.52, Deci(1141), chi);
}

void Methionine::Level_2::InitializeAtoms(Info const*) {
    Enter(*this, AtomId::Raw(" SD "), sd, ElementInfo::S, -0.12);
}

void Methionine::Level_2::BuildConformation(Builder& builder, Dihedral const& chi) {
    sd.position = builder.MoveToNextPoint(1.803, Deci(1127), chi);
}

void Methionine::Level_3::InitializeAtoms(Info const*) { Enter(*this, AtomId::CE, ce, ElementInfo::C, 0.06); }

void Methionine::Level_3::BuildConformation(Builder& builder, Dihedral const& chi) {
    ce.position = builder.BuildNextPoint(1.791, Deci(1009), chi);
}

// Cysteine.

Cysteine::Cysteine() : FlexibleSideChain_with_fixed_CB(ResidueType(ResidueType::CYS, 0), 0.19) {}

void Cysteine::GetLevels(LevelList& levels) { levels.push_back(&level1_); }

// Repeats the level 1 step from the main seed with the current chi 1, but moves the builder so
// that its frame ends on SG; the stored atom is left untouched. The bond and angle must stay equal
// to those in Level_1::BuildConformation, or the two sulfur positions would differ.
bool Cysteine::GetActiveSulfur(Builder& builder) const {
    GetMainSeed(builder);
    builder.MoveToNextPoint(1.808, Deci(1144), level1_.MainDihedral());
    return true;
}

void Cysteine::Level_1::InitializeAtoms(Info const*) {
    // Balances the 0.19 that the constructor gives CB.
    Enter(*this, AtomId::Raw(" SG "), sg, ElementInfo::S, -0.19);
}

void Cysteine::Level_1::BuildConformation(Builder& builder, Dihedral const& chi) {
    sg.position = builder.BuildNextPoint(1.808, Deci(1144), chi);
}

// Serine: level 1 places the hydroxyl oxygen that level 2 owns.

Serine::Serine() : FlexibleSideChain_with_fixed_CB(ResidueType(ResidueType::SER, 0), 0.25) {
    // Level 1 writes through this pointer into level 2 of the same object, so a memberwise copy
    // would still point at the oxygen of its source.
    level1_.og = &level2_.oxygen;
}

void Serine::GetLevels(LevelList& levels) {
    levels.push_back(&level1_);
    levels.push_back(&level2_);
}

void Serine::Level_1::BuildConformation(Builder& builder, Dihedral const& chi) {
    // The move leaves the frame on the oxygen, as BuildHydroxyl in level 2 requires.
    og->position = builder.MoveToNextPoint(1.417, Deci(1111), chi);
}

void Serine::Level_2::InitializeAtoms(Info const*) {
    // The oxygen is registered here and not in level 1, although level 1 positions it. Its charges
    // come from Metrics, whereas threonine uses the Group constants, so a change to one does not
    // reach the other.
    Enter(*this, AtomId::OG, oxygen, ElementInfo::O, FlexibleSideChain::Metrics.hydroxylOxygenCharge);
    Enter(*this, AtomId::Raw(" HG "), hydrogen, ElementInfo::H, FlexibleSideChain::Metrics.hydroxylHydrogenCharge);
}

void Serine::Level_2::BuildConformation(Builder& builder, Dihedral const& chi) { BuildHydroxyl(builder, chi); }

// Threonine: level 1 places CG2 and the hydroxyl oxygen that level 2 owns.

Threonine::Threonine() : FlexibleSideChain_with_fixed_CB(ResidueType(ResidueType::THR, 0), 0.25) {
    level1_.og1 = &level2_.oxygen;
}

void Threonine::GetLevels(LevelList& levels) {
    levels.push_back(&level1_);
    levels.push_back(&level2_);
}

void Threonine::BuildFixedAtoms(Builder& builder) { PlaceCB(builder, 1.54, 1115, -1223); }

void Threonine::Level_1::InitializeAtoms(Info const*) { Enter(*this, AtomId::CG2, cg2, ElementInfo::C, 0.0); }

void Threonine::Level_1::BuildConformation(Builder& builder, Dihedral const& chi) {
    // CG2 branches from CB, so it is built before the move to the oxygen; chi 60 puts it at -59.7
    // degrees.
    cg2.position = builder.BuildNextPoint(1.521, Deci(1105), AngleMinus(chi, Deci(1197)));
    og1->position = builder.MoveToNextPoint(1.433, Deci(1096), chi);
}

void Threonine::Level_2::InitializeAtoms(Info const*) {
    // With the 0.25 on CB the group is neutral: 0.25 - 0.65 + 0.4 = 0.
    Enter(*this, AtomId::OG1, oxygen, ElementInfo::O, Group::kHydroxylOxygenCharge);
    Enter(*this, AtomId::Raw(" HG1"), hydrogen, ElementInfo::H, Group::kHydroxylHydrogenCharge);
}

void Threonine::Level_2::BuildConformation(Builder& builder, Dihedral const& chi) { BuildHydroxyl(builder, chi); }

// Lysine.

Lysine::Lysine() : FlexibleSideChain_with_fixed_CB(ResidueType(ResidueType::LYS, 0), 0.0) {}

// The frame passes from CB through CG, CD and CE to NZ, so leaving out or swapping a level would
// misplace all atoms beyond it.
void Lysine::GetLevels(LevelList& levels) {
    levels.push_back(&level1_);
    levels.push_back(&level2_);
    levels.push_back(&level3_);
    levels.push_back(&level4_);
}

void Lysine::Level_1::InitializeAtoms(Info const*) { Enter(*this, AtomId::CG, cg, ElementInfo::C, 0.0); }

void Lysine::Level_1::BuildConformation(Builder& builder, Dihedral const& chi) {
    cg.position = builder.MoveToNextPoint(1.52, Deci(1141), chi);
}

void Lysine::Level_2::InitializeAtoms(Info const*) { Enter(*this, AtomId::CD, cd, ElementInfo::C, 0.0); }

void Lysine::Level_2::BuildConformation(Builder& builder, Dihedral const& chi) {
    cd.position = builder.MoveToNextPoint(1.52, Deci(1113), chi);
}

void Lysine::Level_3::InitializeAtoms(Info const*) { Enter(*this, AtomId::CE, ce, ElementInfo::C, 0.25); }

void Lysine::Level_3::BuildConformation(Builder& builder, Dihedral const& chi) {
    ce.position = builder.MoveToNextPoint(1.52, Deci(1113), chi);
}

// Together with the 0.25 on CE these charges make the side chain's +1: 0.25 - 0.3 + 3 * 0.35 = 1.
void Lysine::Level_4::InitializeAtoms(Info const*) {
    Enter(*this, AtomId::Raw(" NZ "), nz, ElementInfo::N, -0.3);
    Enter(*this, AtomId::Raw("1HZ "), hz[0], ElementInfo::H, 0.35);
    Enter(*this, AtomId::Raw("2HZ "), hz[1], ElementInfo::H, 0.35);
    Enter(*this, AtomId::Raw("3HZ "), hz[2], ElementInfo::H, 0.35);
}

void Lysine::Level_4::BuildConformation(Builder& builder, Dihedral const& chi) {
    // Chi 4 enters only here; the hydrogens turn with NZ because they are built from the frame
    // this move leaves on it, at torsions 180, 60 and -60.
    nz.position = builder.MoveToNextPoint(1.489, Deci(1119), chi);
    hz[0].position = builder.BuildNextPoint(0.89, Deci(1095), orv::TrigInfo::Pi, &hz[0].direction);
    hz[1].position = builder.BuildNextPoint(0.89, Deci(1095), Deci(600), &hz[1].direction);
    hz[2].position = builder.BuildNextPoint(0.89, Deci(1095), Deci(-600), &hz[2].direction);
}

}  // namespace Chemistry::FlexibleSideChain_Types
