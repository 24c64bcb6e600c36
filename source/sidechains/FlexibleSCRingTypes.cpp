/*
 * Builds the side chains of histidine, phenylalanine, tyrosine, tryptophan and arginine atom by
 * atom from bond lengths, bond angles and dihedrals. A residue class lists its levels in chi
 * order. InitializeAtoms registers a level's atoms with their element and partial charge, and
 * BuildConformation then places them for one dihedral. The builder is the state handed from level
 * to level: MoveToNextPoint places an atom and steps onto it, BuildNextPoint places one without
 * stepping. A level must therefore leave the builder on the atom from which the next level
 * continues.
 */
#include "FlexibleSCRingTypes.h"

#include "Elements.h"
#include "Substance.h"

namespace Chemistry::FlexibleSideChain_Types {

namespace {

using orv::TrigInfo;

// Both ring nitrogens of a histidine carry a hydrogen: the side chain carries +1.
bool isDoublyProtonated(unsigned char variant) { return (variant & ResidueType::ProtonsOnBoth) != 0; }

// With both protons the charges are CB 0.1, CG 0.15, ND1 and NE2 -0.3 each, both hydrogens 0.35,
// CE1 0.45 and CD2 0.2, which sum to +1. With one proton CB is 0 and the rest cancel: 0.1 - 0.4 +
// 0.3 + 0.3 + 0.1 - 0.4 = 0. A change to one value has to be balanced in the others.
double HistidineCBCharge(unsigned char variant) { return isDoublyProtonated(variant) ? 0.1 : 0.0; }

}  // namespace

// Histidine.

Histidine::Histidine(ResidueType const& type)
    : FlexibleSideChain_with_fixed_CB(type, HistidineCBCharge(type.Variant)) {}

void Histidine::Initialize(orv::ChainBuilder const& seed, ChiVector const& chi, ChiVector const& sigma,
                           InitializationInfo const* info) {
    FlexibleSideChain::Initialize(seed, chi, sigma, info);
    // Comes after the base call, so it replaces whatever CB type that call leaves with the one for
    // this variant.
    cb_.type = Substance::Make(ElementInfo::C, HistidineCBCharge(GetResidueType().Variant), -1.0);
}

void Histidine::GetLevels(LevelList& levels) {
    levels.push_back(&level1_);
    levels.push_back(&level2_);
}

void Histidine::Level_1::InitializeAtoms(Info const*) {
    // The variant is read through the owner, which must be set before the level is initialised.
    bool const both = isDoublyProtonated(owner->GetResidueType().Variant);
    Enter(*this, AtomId::CG, cg, ElementInfo::C, both ? 0.15 : 0.1);
}

void Histidine::Level_1::BuildConformation(Builder& builder, Dihedral const& chi) {
    // Deci takes tenths of a degree, so 1138 is a bond angle of 113.8 degrees. The builder ends on
    // CG, where level 2 starts.
    cg.position = builder.MoveToNextPoint(1.497, Deci(1138), chi);
}

void Histidine::Level_2::InitializeAtoms(Info const*) {
    unsigned char const variant = owner->GetResidueType().Variant;
    bool const both = isDoublyProtonated(variant);
    // These flags also steer BuildConformation, so atoms must be initialised before the first
    // build. A variant that is neither doubly protonated nor exactly ProtonOnND1 gets its one
    // hydrogen on NE2.
    placeHD1_ = both || variant == ResidueType::ProtonOnND1;
    placeHE2_ = both || !placeHD1_;
    double const nitrogen = both ? -0.3 : -0.4;
    double const hydrogen = both ? 0.35 : 0.3;
    Enter(*this, AtomId::ND1, nd1, ElementInfo::N, nitrogen);
    // The place of HD1 in the registration order depends on the variant: second when both
    // nitrogens are protonated, last when it is the only hydrogen. Saved conformations follow that
    // order, so states are only interchangeable between side chains with the same protonation. Six
    // atoms are entered with both protons, filling the level's capacity, and five otherwise.
    if (both) Enter(*this, AtomId::Raw(" HD1"), hd1, ElementInfo::H, hydrogen);
    Enter(*this, AtomId::CE1, ce1, ElementInfo::C, both ? 0.45 : 0.3);
    Enter(*this, AtomId::CD2, cd2, ElementInfo::C, both ? 0.2 : 0.1);
    Enter(*this, AtomId::NE2, ne2, ElementInfo::N, nitrogen);
    if (placeHE2_)
        Enter(*this, AtomId::Raw(" HE2"), he2, ElementInfo::H, hydrogen);
    else
        Enter(*this, AtomId::Raw(" HD1"), hd1, ElementInfo::H, hydrogen);
}

void Histidine::Level_2::BuildConformation(Builder& builder, Dihedral const& chi) {
    nd1.position = builder.MoveToNextPoint(1.378, Deci(1227), chi);
    // HD1 is placed without stepping, so CE1 still continues from ND1. A hydrogen that is not
    // placed is not registered either.
    if (placeHD1_) hd1.position = builder.BuildNextPoint(0.93, Deci(1255), TrigInfo::Zero, &hd1.direction);
    ce1.position = builder.MoveToNextPoint(1.345, Deci(1090), TrigInfo::Pi);
    ne2.position = builder.MoveToNextPoint(1.319, Deci(1117), TrigInfo::Zero);
    if (placeHE2_) he2.position = builder.BuildNextPoint(0.93, Deci(1265), TrigInfo::Pi, &he2.direction);
    // Dihedrals of 0 and 180 degrees keep the ring flat. The bond from CD2 back to CG is never
    // set; its length follows from the other lengths and angles, so changing one of them shifts
    // the closure.
    cd2.position = builder.BuildNextPoint(1.319, Deci(1069), TrigInfo::Zero);
}

// Phenylalanine.

Phenylalanine::Phenylalanine() : FlexibleSideChain_with_fixed_CB(ResidueType(ResidueType::PHE, 0), 0.0) {}

void Phenylalanine::GetLevels(LevelList& levels) {
    levels.push_back(&level1_);
    levels.push_back(&level2_);
}

void Phenylalanine::Level_1::InitializeAtoms(Info const*) { Enter(*this, AtomId::CG, cg, ElementInfo::C, 0.0); }

void Phenylalanine::Level_1::BuildConformation(Builder& builder, Dihedral const& chi) {
    cg.position = builder.MoveToNextPoint(1.502, Deci(1138), chi);
}

// Registration order fixes the order of saved states, not the order of building, which runs CD1,
// CE1, CZ, CE2, CD2.
void Phenylalanine::Level_2::InitializeAtoms(Info const*) {
    Enter(*this, AtomId::CD1, cd1, ElementInfo::C, 0.0);
    Enter(*this, AtomId::CD2, cd2, ElementInfo::C, 0.0);
    Enter(*this, AtomId::CE1, ce1, ElementInfo::C, 0.0);
    Enter(*this, AtomId::CE2, ce2, ElementInfo::C, 0.0);
    Enter(*this, AtomId::CZ, cz, ElementInfo::C, 0.0);
}

void Phenylalanine::Level_2::BuildConformation(Builder& builder, Dihedral const& chi) {
    cd1.position = builder.MoveToNextPoint(1.384, Deci(1207), chi);
    ce1.position = builder.MoveToNextPoint(1.382, Deci(1207), TrigInfo::Pi);
    cz.position = builder.MoveToNextPoint(1.382, Deci(1200), TrigInfo::Zero);
    ce2.position = builder.MoveToNextPoint(1.37, Deci(1197), TrigInfo::Zero);
    cd2.position = builder.BuildNextPoint(1.382, Deci(1203), TrigInfo::Zero);
}

// Tyrosine: level 2 places the hydroxyl oxygen that level 3 owns.

Tyrosine::Tyrosine() : FlexibleSideChain_with_fixed_CB(ResidueType(ResidueType::TYR, 0), 0.0) {
    // The pointer leads into the same object. Levels cannot be copied, so it cannot end up
    // pointing into another side chain.
    level2_.oh = &level3_.oxygen;
}

void Tyrosine::GetLevels(LevelList& levels) {
    levels.push_back(&level1_);
    levels.push_back(&level2_);
    levels.push_back(&level3_);
}

void Tyrosine::Level_1::InitializeAtoms(Info const*) { Enter(*this, AtomId::CG, cg, ElementInfo::C, 0.0); }

void Tyrosine::Level_1::BuildConformation(Builder& builder, Dihedral const& chi) {
    cg.position = builder.MoveToNextPoint(1.512, Deci(1139), chi);
}

void Tyrosine::Level_2::InitializeAtoms(Info const*) {
    Enter(*this, AtomId::CD1, cd1, ElementInfo::C, 0.0);
    Enter(*this, AtomId::CD2, cd2, ElementInfo::C, 0.0);
    Enter(*this, AtomId::CE1, ce1, ElementInfo::C, 0.0);
    Enter(*this, AtomId::CE2, ce2, ElementInfo::C, 0.0);
    Enter(*this, AtomId::CZ, cz, ElementInfo::C, 0.25);
}

void Tyrosine::Level_2::BuildConformation(Builder& builder, Dihedral const& chi) {
    // The copy must be taken while the builder still stands on CG, since both branches start
    // there.
    Builder branch = builder;
    // Negating cosine and sine turns the angle by 180 degrees: a chi of 60 puts CD2 at 240, across
    // the ring axis from CD1.
    cd2.position = branch.MoveToNextPoint(1.389, Deci(1208), AngleOpposite(chi));
    ce2.position = branch.BuildNextPoint(1.382, Deci(1212), TrigInfo::Pi);
    cd1.position = builder.MoveToNextPoint(1.389, Deci(1208), chi);
    ce1.position = builder.MoveToNextPoint(1.382, Deci(1212), TrigInfo::Pi);
    cz.position = builder.MoveToNextPoint(1.378, Deci(1196), TrigInfo::Zero);
    // The oxygen depends on chi 2 but not on chi 3, so it is placed here, yet it is saved and
    // enclosed with level 3, which registers it. Stepping onto it leaves the builder where level 3
    // begins.
    oh->position = builder.MoveToNextPoint(1.376, Deci(1197), TrigInfo::Pi);
}

void Tyrosine::Level_3::InitializeAtoms(Info const*) {
    Enter(*this, AtomId::Raw(" OH "), oxygen, ElementInfo::O, Group::kHydroxylOxygenCharge);
    Enter(*this, AtomId::Raw(" HH "), hydrogen, ElementInfo::H, Group::kHydroxylHydrogenCharge);
}

void Tyrosine::Level_3::BuildConformation(Builder& builder, Dihedral const& chi) { BuildHydroxyl(builder, chi); }

// Tryptophan.

Tryptophan::Tryptophan() : FlexibleSideChain_with_fixed_CB(ResidueType(ResidueType::TRP, 0), 0.0) {}

void Tryptophan::GetLevels(LevelList& levels) {
    levels.push_back(&level1_);
    levels.push_back(&level2_);
}

void Tryptophan::Level_1::InitializeAtoms(Info const*) {
    Enter(*this, AtomId::CG, cg, ElementInfo::C, -0.03);
    Enter(*this, AtomId::Raw("1HB "), hb1, ElementInfo::H, 0.0);
    Enter(*this, AtomId::Raw("2HB "), hb2, ElementInfo::H, 0.0);
}

void Tryptophan::Level_1::BuildConformation(Builder& builder, Dihedral const& chi) {
    // Both hydrogens hang on CB, so they must be placed before the step to CG. They keep fixed
    // offsets from chi: at chi = 180 degrees HB1 lies at 78.9 and HB2 at 288.4.
    hb1.position = builder.BuildNextPoint(1.035, Deci(1115), AngleMinus(chi, Deci(1011)));
    hb2.position = builder.BuildNextPoint(1.0, Deci(1158), AnglePlus(chi, Deci(1084)));
    cg.position = builder.MoveToNextPoint(1.498, Deci(1136), chi);
}

void Tryptophan::Level_2::InitializeAtoms(Info const*) {
    Enter(*this, AtomId::CD1, cd1, ElementInfo::C, 0.06);
    Enter(*this, AtomId::NE1, ne1, ElementInfo::N, -0.36);
    Enter(*this, AtomId::Raw(" HE1"), he1, ElementInfo::H, 0.06);
    Enter(*this, AtomId::CD2, cd2, ElementInfo::C, 0.1);
    Enter(*this, AtomId::CE2, ce2, ElementInfo::C, -0.04);
    Enter(*this, AtomId::Raw(" CE3"), ce3, ElementInfo::C, -0.03);
    Enter(*this, AtomId::Raw(" CZ2"), cz2, ElementInfo::C, 0.0);
    Enter(*this, AtomId::Raw(" CZ3"), cz3, ElementInfo::C, 0.0);
    Enter(*this, AtomId::Raw(" CH2"), ch2, ElementInfo::C, 0.0);
}

void Tryptophan::Level_2::BuildConformation(Builder& builder, Dihedral const& chi) {
    // Taken on CG before the builder moves: one walk goes through CD1, NE1 and CE2 to CZ2, the
    // other through CD2, CE3 and CZ3 to CH2. The bonds CD2-CE2 and CZ2-CH2, where the walks meet,
    // are not set directly and depend on the values of both.
    Builder sixRing = builder;
    cd1.position = builder.MoveToNextPoint(1.365, Deci(1269), chi);
    ne1.position = builder.MoveToNextPoint(1.374, Deci(1102), TrigInfo::Pi);
    he1.position = builder.BuildNextPoint(0.937, Deci(1251), TrigInfo::Pi, &he1.direction);
    ce2.position = builder.MoveToNextPoint(1.373, Deci(1087), TrigInfo::Zero);
    cz2.position = builder.MoveToNextPoint(1.394, Deci(1300), TrigInfo::Pi);
    cd2.position = sixRing.MoveToNextPoint(1.433, Deci(1268), AngleOpposite(chi));
    ce3.position = sixRing.MoveToNextPoint(1.398, Deci(1340), TrigInfo::Zero);
    cz3.position = sixRing.MoveToNextPoint(1.382, Deci(1186), TrigInfo::Pi);
    ch2.position = sixRing.MoveToNextPoint(1.399, Deci(1214), TrigInfo::Zero);
}

// Arginine: HE is registered first; the NH1 hydrogens are placed 2HH1 before 1HH1.

Arginine::Arginine() : FlexibleSideChain_with_fixed_CB(ResidueType(ResidueType::ARG, 0), 0.0) {}

// With four levels, each having two deviations at a penalty of 1, a budget of 1 allows 1 + 4 * 2 =
// 9 conformations when every sigma is above 0, and a budget of 0 only the main one.
void Arginine::GetLevels(LevelList& levels) {
    levels.push_back(&level1_);
    levels.push_back(&level2_);
    levels.push_back(&level3_);
    levels.push_back(&level4_);
}

void Arginine::Level_1::InitializeAtoms(Info const*) { Enter(*this, AtomId::CG, cg, ElementInfo::C, 0.0); }

void Arginine::Level_1::BuildConformation(Builder& builder, Dihedral const& chi) {
    cg.position = builder.MoveToNextPoint(1.52, Deci(1141), chi);
}

void Arginine::Level_2::InitializeAtoms(Info const*) { Enter(*this, AtomId::CD, cd, ElementInfo::C, 0.1); }

void Arginine::Level_2::BuildConformation(Builder& builder, Dihedral const& chi) {
    cd.position = builder.MoveToNextPoint(1.52, Deci(1113), chi);
}

void Arginine::Level_3::InitializeAtoms(Info const*) { Enter(*this, AtomId::NE, ne, ElementInfo::N, -0.4); }

void Arginine::Level_3::BuildConformation(Builder& builder, Dihedral const& chi) {
    ne.position = builder.MoveToNextPoint(1.461, Deci(1120), chi);
}

// Together with CD at 0.1 and NE at -0.4 from the levels before, these charges sum to +1.
void Arginine::Level_4::InitializeAtoms(Info const*) {
    Enter(*this, AtomId::Raw(" HE "), he, ElementInfo::H, 0.3);
    Enter(*this, AtomId::CZ, cz, ElementInfo::C, 0.5);
    Enter(*this, AtomId::NH1, nh1, ElementInfo::N, -0.45);
    Enter(*this, AtomId::Raw("1HH1"), hh11, ElementInfo::H, 0.35);
    Enter(*this, AtomId::Raw("2HH1"), hh12, ElementInfo::H, 0.35);
    Enter(*this, AtomId::NH2, nh2, ElementInfo::N, -0.45);
    Enter(*this, AtomId::Raw("1HH2"), hh21, ElementInfo::H, 0.35);
    Enter(*this, AtomId::Raw("2HH2"), hh22, ElementInfo::H, 0.35);
}

void Arginine::Level_4::BuildConformation(Builder& builder, Dihedral const& chi) {
    // HE is bonded to NE, so it is placed before the builder steps on to CZ, and lies opposite CZ
    // about the CD-NE bond.
    he.position = builder.BuildNextPoint(0.861, Deci(1171), AngleOpposite(chi), &he.direction);
    cz.position = builder.MoveToNextPoint(1.329, Deci(1242), chi);
    // NH1 stands cis to CD about the NE-CZ bond and NH2 trans, as the PDB names them.
    Builder amino2 = builder;
    nh2.position = amino2.MoveToNextPoint(1.326, TrigInfo::Deg_120, TrigInfo::Pi);
    hh21.position = amino2.BuildNextPoint(0.86, TrigInfo::Deg_120, TrigInfo::Zero, &hh21.direction);
    hh22.position = amino2.BuildNextPoint(0.86, TrigInfo::Deg_120, TrigInfo::Pi, &hh22.direction);
    nh1.position = builder.MoveToNextPoint(1.326, TrigInfo::Deg_120, TrigInfo::Zero);
    hh12.position = builder.BuildNextPoint(0.86, TrigInfo::Deg_120, TrigInfo::Pi, &hh12.direction);
    hh11.position = builder.BuildNextPoint(0.86, TrigInfo::Deg_120, TrigInfo::Zero, &hh11.direction);
}

}  // namespace Chemistry::FlexibleSideChain_Types
