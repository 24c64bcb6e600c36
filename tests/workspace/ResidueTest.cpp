/*
 * Tests residues and their rotamers on the crambin and 4DFR structures: library rotamers, atom
 * sets, chain order, moved clones and moves in place. CheckLibraryWorkspace runs whole structures,
 * while CrambinPiece cuts out a few residues so that a chosen one is terminal or has neighbours.
 * In most tests rotamers are added first, DiscloseAtomSets then registers the atom sets, and only
 * after that does AtomsOf read atoms; NormalizeAtomSets ends such a round. The set shared by the
 * rotamers is in the residue's `bb`, and what is particular to a rotamer is in its `fixed`.
 */
#include "WorkspaceTestSupport.h"

#include "UndefinedNumbers.h"

#include <cmath>
#include <map>
#include <set>

using namespace wstest;
using Chemistry::ResidueType;

namespace {

// 180 / pi, for comparing the two units GetPhi can return.
constexpr double kDegreesPerRadian = 57.29577951308232;

std::vector<TUPEX::AtomInfo> AtomsOf(TRotamer const* rotamer) {
    auto const* const r = dynamic_cast<CResidueRotamer const*>(rotamer);
    // The first call, with a null buffer, only gives the count; the second fills the buffer and
    // must report the same number. The rotamer has to be a CResidueRotamer, since the cast is not
    // checked.
    std::vector<TUPEX::AtomInfo> atoms(r->GetAtoms(nullptr));
    EXPECT_EQ(r->GetAtoms(atoms.data()), atoms.size());
    return atoms;
}

std::vector<std::string> NamesOf(std::vector<TUPEX::AtomInfo> const& atoms) {
    std::vector<std::string> names;
    for (TUPEX::AtomInfo const& atom : atoms) names.emplace_back(atom.name);
    return names;
}

std::map<std::string, TUPEX::AtomInfo> ByName(std::vector<TUPEX::AtomInfo> const& atoms) {
    std::map<std::string, TUPEX::AtomInfo> map;
    // A repeated name would overwrite the earlier atom, so duplicates cannot be seen in this map.
    for (TUPEX::AtomInfo const& atom : atoms) map[atom.name] = atom;
    return map;
}

orv::Math::Vector3D Position(TUPEX::AtomInfo const& atom) { return {atom.x, atom.y, atom.z}; }

// Takes the type of the first entry, so the residue needs at least one variant.
ResidueType FirstVariantType(Chemistry::Residue const& residue) { return residue.rotamers.begin()->second->type; }

// Every residue of a real structure with the library rotamers of its own type.
void CheckLibraryWorkspace(char const* file, std::size_t chains) {
    Structure structure(file);
    SpacePtr space = MakeSpace();
    std::vector<CResidue*> const residues = AddResidues(*space, structure.protein);
    ASSERT_FALSE(residues.empty());
    EXPECT_EQ(space->CountObjects(TUPEX::RESIDUE), residues.size());

    std::size_t chainStarts = 0;
    // Runs along with `residues` and only moves forward, passing over input residues that were not
    // added. This relies on AddResidues keeping the input order.
    auto source = structure.protein.Residues->All.begin();
    for (CResidue* residue : residues) {
        // A residue is registered under its position with a blank insertion code as 0.
        while (CResidue::PositionId((*source)->pdbPos.HashCode()) != residue->ObjectId()) ++source;
        Chemistry::Residue const& input = **source;
        Chemistry::pdbData::ResidueID const position = input.pdbPos;
        ASSERT_EQ(position.iCode, ' ');
        // The insertion code is the low byte of the hash, so masking it turns a blank, 0x20, into
        // 0.
        EXPECT_EQ(residue->ObjectId(), position.HashCode() & ~0xFFu);
        EXPECT_EQ(residue->residue.pdbPos, Chemistry::pdbData::ResidueID(position.chainID, position.resSeq, 0));
        // Counted before the type check below, so that a chain starting with a residue of no
        // library type is counted as well.
        if (residue->Prev(false) == nullptr) ++chainStarts;

        ResidueType const type = FirstVariantType(input);
        // Such a residue stays without rotamers, which is why the atom set checks further down
        // skip empty ones.
        if (type.Code < 0) continue;
        std::uint16_t const made = residue->CreateDefaultRotamers(TUPEX::ResidueType(type), -1.0f, -1.0f);
        ASSERT_GT(made, 0) << residue->IdString();
        ASSERT_EQ(residue->CountRotamers(), made);
        char expectedId[30];
        // The text is made with the input's blank insertion code although the position is stored
        // with 0, so the expected id ends in a space, as in "THR.A.1 ".
        std::snprintf(expectedId, sizeof expectedId, "%.3s.%c.%i%c", residue->ResidueRotamerAt(0)->Type().Name(), input.pdbPos.chainID,
                      static_cast<int>(input.pdbPos.resSeq), input.pdbPos.iCode);
        EXPECT_STREQ(residue->IdString(), expectedId);

        // Without frames the self energy is the probability term alone.
        double const logCoeff = space->cfg.TypeParams[type.Code].cLogCoeff;
        // The term is -cLogCoeff * ln(p): it is zero for p = 1 and grows in size as the rotamer
        // gets rarer.
        for (TRotamer* r : residue->rotamers) {
            auto* const rotamer = r->AsResidue();
            EXPECT_EQ(rotamer->AcidType().Code, type.Code);
            EXPECT_DOUBLE_EQ(rotamer->GetSelfEnergy(), -logCoeff * std::log(rotamer->probability));
        }
    }
    EXPECT_EQ(chainStarts, chains);

    // The atom sets: rotamers of one type share the whole backbone set.
    for (CResidue* residue : residues) residue->DiscloseAtomSets();
    for (CResidue* residue : residues) {
        if (residue->rotamers.empty()) continue;
        EXPECT_NE(residue->bb.Hash(), 0);
        // With rotamers of a single type nothing differs between them outside the shared set, so
        // their own sets stay empty.
        for (TRotamer* r : residue->rotamers) EXPECT_EQ(r->AsResidue()->fixed.Hash(), 0);
        std::vector<std::string> const names = NamesOf(AtomsOf(residue->rotamers.front()));
        ASSERT_GE(names.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
                  (std::vector<std::string>{" N  ", " CA ", " C  ", " O  "}));
        // A set drops repeated names, so equal sizes prove that no atom is listed twice.
        std::set<std::string> const unique(names.begin(), names.end());
        EXPECT_EQ(unique.size(), names.size()) << residue->IdString();
        bool const hasPrevious = residue->residue.Neighbors.Previous() != nullptr;
        bool const proline = residue->ResidueRotamerAt(0)->Type().Code == ResidueType::PRO;
        // The amide hydrogen needs a residue before this one in the chain, and proline has none in
        // any case.
        EXPECT_EQ(unique.count(" H  "), hasPrevious && !proline ? 1u : 0u) << residue->IdString();
        // Only the last residue of a chain carries the second terminal oxygen.
        EXPECT_EQ(unique.count(" OXT"), residue->residue.Neighbors.Next() == nullptr ? 1u : 0u);
        if (names.size() > 4 && unique.count(" H  ") == 1) {
            EXPECT_EQ(names[4], " H  ");
        }
    }
    for (CResidue* residue : residues) residue->NormalizeAtomSets();
}

TEST(LibraryWorkspace, SingleChainStructure) { CheckLibraryWorkspace("1CRN.pdb", 1); }

TEST(LibraryWorkspace, TwoChainsWithAlternateLocations) { CheckLibraryWorkspace("4DFR.pdb", 2); }

// One residue of crambin alone or with its neighbours, with one rotamer of a type.
struct CrambinPiece {
    Structure structure{"1CRN.pdb"};
    SpacePtr space = MakeSpace();
    std::vector<CResidue*> residues;

    // Residues first..last (1-based numbers of chain A).
    CrambinPiece(int first, int last) {
        Chemistry::Protein piece;
        for (Chemistry::Residue* r : structure.protein.Residues->All)
            if (r->pdbPos.resSeq >= first && r->pdbPos.resSeq <= last) keep.push_back(r);
        for (Chemistry::Residue* r : keep) {
            TUPEX::BackboneCoords coords{};
            // Where a residue has several variants, the backbone of the first one is used.
            Chemistry::BackbonePointers const& bb = r->rotamers.begin()->second->backbone;
            for (unsigned i = 0; i < 3; ++i) {
                coords.N[i] = bb.N->position[i];
                coords.CA[i] = bb.CA->position[i];
                coords.C[i] = bb.C->position[i];
                coords.O[i] = bb.O->position[i];
            }
            // Only residues of the range enter the space, so the first and last of the piece have
            // no neighbour beyond it.
            residues.push_back(dynamic_cast<CResidue*>(space->AddResidue(coords, r->pdbPos.HashCode())));
        }
    }
    // Points into `structure`, which must outlive any use of the list.
    std::vector<Chemistry::Residue*> keep;
};

TEST(SupplementaryAtoms, ChargesAndTerminalGroups) {
    struct Case {
        int first, last, residue;  // the piece and the residue looked at
        // Passed to AllowPendentCompletion: whether a chain end gets its additional atoms.
        bool capped;
        int code;
        std::map<std::string, double> charges;  // backbone atoms and their charges
    };
    int const PRO = ResidueType::PRO, SER = ResidueType::SER;
    // Capping the last residue changes the carboxyl sum from 0.55 - 0.55 = 0 to 1.1 - 1.05 - 1.05
    // = -1. A capped first residue has three hydrogens on N, or two for proline; uncapped it has
    // none. An inner serine has one and an inner proline none.
    Case const cases[] = {
        {1, 2, 1, true, SER, {{" N  ", -0.35}, {"1H  ", 0.36}, {"2H  ", 0.36}, {"3H  ", 0.36}, {" C  ", 0.55}, {" O  ", -0.55}}},
        {1, 2, 1, true, PRO, {{" N  ", -0.2}, {"1H  ", 0.55}, {"2H  ", 0.55}, {" C  ", 0.55}, {" O  ", -0.55}}},
        {1, 2, 1, false, SER, {{" N  ", -0.35}, {" C  ", 0.55}, {" O  ", -0.55}}},
        {4, 6, 5, false, SER, {{" N  ", -0.35}, {" H  ", 0.25}, {" C  ", 0.55}, {" O  ", -0.55}}},
        {4, 6, 5, false, PRO, {{" N  ", -0.2}, {" C  ", 0.55}, {" O  ", -0.55}}},
        {45, 46, 46, true, SER, {{" N  ", -0.35}, {" H  ", 0.25}, {" C  ", 1.1}, {" O  ", -1.05}, {" OXT", -1.05}}},
        {45, 46, 46, false, SER, {{" N  ", -0.35}, {" H  ", 0.25}, {" C  ", 0.55}, {" O  ", -0.55}}},
    };
    for (Case const& c : cases) {
        CrambinPiece piece(c.first, c.last);
        // Residue 5 of the piece 4 to 6 is at index 5 - 4 = 1.
        CResidue& residue = *piece.residues.at(static_cast<std::size_t>(c.residue - c.first));
        residue.AllowPendentCompletion(c.capped);
        AddRotamer(residue, c.code);
        residue.DiscloseAtomSets();
        std::map<std::string, TUPEX::AtomInfo> const atoms = ByName(AtomsOf(residue.rotamers.front()));
        // The backbone atoms are those of the residue's cache sets, CA and CB aside.
        kDOPsAtomCache::AtomMap cached;
        // Both reads go into one map, giving the union of the shared set and the rotamer's own,
        // however the atoms are divided between them.
        residue.cache.ReadAtoms(residue.bb.Hash(), cached);
        residue.cache.ReadAtoms(residue.ResidueRotamerAt(0)->fixed.Hash(), cached);
        std::set<std::string> backbone;
        for (auto const& entry : cached)
            if (entry.first != Chemistry::AtomId::CA && entry.first != Chemistry::AtomId::CB)
                backbone.insert(entry.first.Text());
        // Equal counts here and the lookup of each expected name below go together: the count is
        // what exposes an atom too many.
        ASSERT_EQ(backbone.size(), c.charges.size()) << c.residue << " " << c.code << " " << c.capped;
        for (auto const& [name, charge] : c.charges) {
            ASSERT_EQ(atoms.count(name), 1u) << name;
            EXPECT_NEAR(atoms.at(name).charge, charge, 1e-6) << name;
        }
        // CA was left out of the table because its charge is the same in each case.
        EXPECT_NEAR(atoms.at(" CA ").charge, 0.1, 1e-6);
        orv::Math::Vector3D const n = Position(atoms.at(" N  "));
        for (std::string const& name : backbone) {
            // Matches " H  " as well as the numbered "1H  " to "3H  "; " OXT" starts with a blank
            // and is passed over. Each hydrogen sits 0.9 from N.
            if (name[1] == 'H' || name[0] != ' ') {
                EXPECT_NEAR(std::sqrt((Position(atoms.at(name)) - n).SquaredLength()), 0.9, 1e-9) << name;
            }
        }
    }
}

TEST(SupplementaryAtoms, TerminalOxygenMirrorsTheCarbonylOxygen) {
    CrambinPiece piece(45, 46);
    CResidue& residue = *piece.residues.back();
    residue.AllowPendentCompletion(true);
    AddRotamer(residue, ResidueType::ASN);
    residue.DiscloseAtomSets();
    std::map<std::string, TUPEX::AtomInfo> const atoms = ByName(AtomsOf(residue.rotamers.front()));
    // Both oxygens are measured from the same N, CA, C frame, so equal distances and angles with
    // torsions half a turn apart mean that they mirror each other.
    orv::ChainBuilder const frame(Position(atoms.at(" N  ")), Position(atoms.at(" CA ")), Position(atoms.at(" C  ")));
    double dO = 0, aO = 0, dOXT = 0, aOXT = 0;
    double const tO = frame.GetTorsion(Position(atoms.at(" O  ")), &dO, &aO, false);
    double const tOXT = frame.GetTorsion(Position(atoms.at(" OXT")), &dOXT, &aOXT, false);
    EXPECT_NEAR(dOXT, dO, 1e-9);
    EXPECT_NEAR(aOXT, aO, 1e-9);
    // remainder folds the difference into -pi to pi. Torsions of 2.5 and 2.5 - pi differ by -pi;
    // less another pi that is -2 pi, which folds to 0.
    EXPECT_NEAR(std::remainder(tOXT - tO - M_PI, 2 * M_PI), 0.0, 1e-9);
    // The rebuilt O is the input's O.
    orv::Math::Vector3D const input = residue.AtomPosition(Chemistry::AtomId::O);
    EXPECT_NEAR(std::sqrt((Position(atoms.at(" O  ")) - input).SquaredLength()), 0.0, 1e-9);
}

TEST(AtomSets, SharedAndRemainderSets) {
    CrambinPiece piece(4, 6);
    CResidue& residue = *piece.residues[1];

    // Nothing enabled: nothing is registered and the sets stay.
    AddRotamer(residue, ResidueType::SER)->Disable();
    residue.DiscloseAtomSets();
    EXPECT_EQ(residue.bb.Hash(), 0);
    EXPECT_EQ(residue.terminal_hash.N + residue.terminal_hash.C, 0);
    // Normalizing must also be possible when no set was registered.
    residue.NormalizeAtomSets();

    // Two types: the shared set is the backbone, each rotamer keeps its CB.
    residue.rotamers.front()->Enable();
    AddRotamer(residue, ResidueType::VAL);
    residue.DiscloseAtomSets();
    EXPECT_NE(residue.bb.Hash(), 0);
    EXPECT_NE(residue.terminal_hash.N, 0);
    EXPECT_NE(residue.terminal_hash.C, 0);
    CResidueRotamer* const serine = residue.ResidueRotamerAt(0);
    CResidueRotamer* const valine = residue.ResidueRotamerAt(1);
    EXPECT_NE(serine->fixed.Hash(), 0);
    // Serine and valine each keep a remainder of their own, so the two hashes must differ.
    EXPECT_NE(valine->fixed.Hash(), serine->fixed.Hash());
    EXPECT_EQ(serine->GetAtoms(nullptr), AtomsOf(serine).size());
    // Index 5 follows N, CA, C, O and H, the last being present because residue 5 has a
    // predecessor and is not a proline.
    EXPECT_EQ(NamesOf(AtomsOf(serine))[5], " CB ");
    residue.NormalizeAtomSets();
    // After normalizing, the previous and the current hash agree, so the next DiscloseAtomSets
    // starts from a settled state.
    EXPECT_EQ(residue.bb.prevHash, residue.bb.curHash);
    EXPECT_EQ(serine->fixed.prevHash, serine->fixed.curHash);

    // A second run of a persistent residue finds the same sets.
    residue.SetPersistency(true, true);
    residue.DiscloseAtomSets();
    residue.NormalizeAtomSets();

    // PRO and non-PRO rotamers disagree on the N-terminal atoms.
    residue.SetPersistency(false, true);
    AddRotamer(residue, ResidueType::PRO);
    std::string const text = CaughtErrorText([&] { residue.DiscloseAtomSets(); });
    EXPECT_NE(text.find("Error: All rotamers must yield the same N-terminal atoms. 2 @ SER.A.5: the enabled "
                        "rotamers of a residue are all prolines or none"),
              std::string::npos)
        << text;
    // The conflict is reported as a plain error, without the text of a failed assertion.
    EXPECT_EQ(text.find("Assertion of"), std::string::npos) << text;
}

TEST(ResidueNeighbours, ChainAndIdentifierOrder) {
    Structure structure("4DFR.pdb");
    SpacePtr space = MakeSpace();
    std::vector<CResidue*> const residues = AddResidues(*space, structure.protein);
    CResidue* const first = residues.front();
    // With true, Prev and Next follow the identifier order through the whole space; with false
    // they stay within the chain.
    EXPECT_EQ(first->Prev(true), nullptr);
    EXPECT_EQ(first->Prev(false), nullptr);
    EXPECT_EQ(first->Next(true), residues[1]);
    EXPECT_EQ(residues.back()->Next(true), nullptr);
    // Phi needs a residue before and psi one after, so at the ends they are undefined and come
    // back as NaN.
    EXPECT_TRUE(std::isnan(first->GetPhi(true)));
    EXPECT_TRUE(std::isnan(residues.back()->GetPsi(false)));

    // Across the chain break the identifier order goes on, the chain does not.
    std::size_t breaks = 0;
    // Written as i + 1 < size() because size() - 1 would wrap around for an empty list.
    for (std::size_t i = 0; i + 1 < residues.size(); ++i) {
        CResidue const* const r = residues[i];
        EXPECT_EQ(r->Next(true), residues[i + 1]);
        EXPECT_EQ(residues[i + 1]->Prev(true), r);
        if (r->Next(false) == nullptr) {
            ++breaks;
            EXPECT_NE(r->residue.pdbPos.chainID, residues[i + 1]->residue.pdbPos.chainID);
            continue;
        }
        EXPECT_EQ(r->Next(false), residues[i + 1]);
        EXPECT_EQ(residues[i + 1]->Prev(false), r);
        // GetPhi(false) gives degrees and GetPhi(true) radians.
        double const phi = residues[i + 1]->GetPhi(false);
        EXPECT_NEAR(residues[i + 1]->GetPhi(true), phi / kDegreesPerRadian, 1e-12);
        // A tolerance of 0.0 demands exact equality.
        EXPECT_NEAR(residues[i + 1]->GetPhi(true), residues[i + 1]->residue.Phi(0), 0.0);
    }
    EXPECT_EQ(breaks, 1u);
}

TEST(SpatialClone, MovedCopyAndPersistency) {
    CrambinPiece piece(4, 6);
    CResidue& residue = *piece.residues[1];
    AddRotamer(residue, ResidueType::SER);
    // Disabled so that the clone can be seen to keep the state of each rotamer.
    AddRotamer(residue, ResidueType::LEU)->Disable();
    residue.DiscloseAtomSets();
    residue.NormalizeAtomSets();
    residue.InitializeBoundingBox();
    residue.SetPersistency(true, true);

    orv::Math::SpatialMovement3D identity{orv::Math::Matrix3x3::Identity, orv::Math::Vector3D{0, 0, 0}};
    orv::Math::SpatialMovement3D shift{orv::Math::Matrix3x3::Identity, orv::Math::Vector3D{10, 0, 0}};
    for (auto const* m : {&identity, &shift}) {
        std::unique_ptr<TRotameric> clone(residue.CreateSpatialClone(*m));
        CResidue& copy = *clone->AsResidue();
        // Only an unmoved copy remains persistent, and even then its rotamers do not, as checked
        // below.
        EXPECT_EQ(copy.isPersistent(), m == &identity);
        // The clone is not registered in the space under an identifier: its id is 0, it carries a
        // substitute position and it has no chain neighbour.
        EXPECT_EQ(copy.ObjectId(), 0u);
        EXPECT_EQ(copy.space, residue.space);
        EXPECT_EQ(copy.residue.pdbPos, Chemistry::pdbData::ResidueID('\x60', -5, '\x60'));
        EXPECT_EQ(copy.Prev(false), nullptr);
        ASSERT_EQ(copy.CountRotamers(), 2);
        EXPECT_FALSE(copy.rotamers[0]->isPersistent() || copy.rotamers[1]->isPersistent());
        EXPECT_FALSE(copy.rotamers[1]->isEnabled());
        // The moved clone refers to the same cached atom set as the original, so the displacement
        // has to be applied when its atoms are read.
        EXPECT_EQ(copy.bb.Hash(), residue.bb.Hash());
        double const dx = (*m).translation[0];
        EXPECT_NEAR(copy.AtomPosition(Chemistry::AtomId::CA)[0], residue.AtomPosition(Chemistry::AtomId::CA)[0] + dx, 1e-12);
        std::vector<TUPEX::AtomInfo> const original = AtomsOf(residue.rotamers[0]);
        std::vector<TUPEX::AtomInfo> const moved = AtomsOf(copy.rotamers[0]);
        ASSERT_EQ(moved.size(), original.size());
        for (std::size_t i = 0; i < moved.size(); ++i) EXPECT_NEAR(moved[i].x, original[i].x + dx, 1e-9);
        // Cuts both ways: the box must match for the identity and must not match after the shift
        // by 10.
        EXPECT_TRUE(copy.rBox.all.isEqual(residue.rBox.all, 1e-9) == (m == &identity));
    }
    EXPECT_TRUE(residue.isPersistent());
}

TEST(ShallowMove, MovesCacheAndRotamersAndDropsEdges) {
    CrambinPiece piece(4, 6);
    CResidue& residue = *piece.residues[1];
    CResidue& neighbour = *piece.residues[2];
    AddRotamer(residue, ResidueType::SER);
    AddRotamer(residue, ResidueType::LEU);
    AddRotamer(neighbour, ResidueType::VAL);
    residue.DiscloseAtomSets();
    residue.NormalizeAtomSets();
    // The edge is there so that the move has something to remove; it is looked for at both ends
    // afterwards.
    CreateInteractionEdge<TRotameric>(&residue, &neighbour);
    std::vector<TUPEX::AtomInfo> const before = AtomsOf(residue.rotamers[1]);
    orv::Math::Vector3D const ca = residue.AtomPosition(Chemistry::AtomId::CA);
    // Made persistent on purpose, to show that the move clears the mark on the residue and its
    // rotamer.
    residue.SetPersistency(true, true);

    residue.ShallowMove(orv::Math::SpatialMovement3D{orv::Math::Matrix3x3::Identity, orv::Math::Vector3D{0, 0, -7}});
    std::vector<TUPEX::AtomInfo> const after = AtomsOf(residue.rotamers[1]);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        // Only z may change, by -7; x is checked to stay.
        EXPECT_NEAR(after[i].z, before[i].z - 7, 1e-9) << after[i].name;
        EXPECT_NEAR(after[i].x, before[i].x, 1e-9);
    }
    // The residue's own backbone stays; edges and persistency go.
    EXPECT_EQ(residue.AtomPosition(Chemistry::AtomId::CA)[2], ca[2]);
    // The neighbour must lose the edge too, although it was not moved itself.
    EXPECT_TRUE(residue.edges.empty() && neighbour.edges.empty());
    EXPECT_FALSE(residue.isPersistent() || residue.rotamers[0]->isPersistent());
    TRotamer::Box box;
    // The box starts with reversed bounds, so extending it by the rotamers leaves just their
    // extent. The residue's stored box must equal this exactly, which shows it was brought up to
    // date by the move.
    box.init_by_reversed_bounds();
    for (TRotamer* r : residue.rotamers) r->ExtendBoundingBox(box);
    EXPECT_TRUE(residue.rBox.all.isEqual(box, 0.0));
}

}  // namespace
