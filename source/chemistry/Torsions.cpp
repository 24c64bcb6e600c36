/*
 * Measures backbone torsions and side-chain chi angles from atom positions. The Residue methods
 * use the residue's own backbone, or pass a request for an alternate location to the matching
 * ResidueRotamer, which picks the neighbour's atoms through NeighbourAtom. Both end in the same
 * four-atom helper, where a missing atom becomes NaN, so callers test the result and not the
 * atoms. Chi angles are instead measured along one chain of atoms, with a frame that moves forward
 * atom by atom.
 */
#include "ChainBuilder.h"
#include "CmnDef.h"
#include "Residue.h"
#include "UndefinedNumbers.h"

#include <cstring>

namespace Chemistry {

namespace {

double Torsion(Atom const* p1, Atom const* p2, Atom const* p3, Atom const* p4) {
    // Callers pass atoms without checking them and rely on this test for incomplete residues and
    // chain ends.
    if (p1 == nullptr || p2 == nullptr || p3 == nullptr || p4 == nullptr) return orv::MakeNaN<double>();
    orv::ChainBuilder const frame(p1->position, p2->position, p3->position);
    if (!frame.isInitialized()) return orv::MakeNaN<double>();
    return frame.GetTorsion(p4->position, nullptr, nullptr, false);
}

bool KnownType(ResidueType const& type) { return type.Code >= 0 && type.Code < ResidueType::NumberOfTypes; }

// The torsion of the conformation of a character (NaN without one), across the
// conformation's own view of its neighbours.
double ConformationTorsion(Residue const& residue, char altLoc,
                           double (ResidueRotamer::*torsion)(BackboneCore const*) const) {
    orv::rc_ptr<ResidueRotamer> const* conformation = residue.rotamers.resolve(altLoc);
    return conformation != nullptr ? ((**conformation).*torsion)(nullptr) : orv::MakeNaN<double>();
}

}  // namespace

double Residue::Phi(char altLoc) const {
    Residue const* previous = Neighbors.Previous();
    if (previous == nullptr) return orv::MakeNaN<double>();
    // Character 0 stands for the residue's own backbone. The neighbour is tested first, so a
    // residue at the chain end gives NaN for every location.
    if (altLoc != 0) return ConformationTorsion(*this, altLoc, &ResidueRotamer::Phi);
    return Torsion(previous->backbone.C, backbone.N, backbone.CA, backbone.C);
}

double Residue::Psi(char altLoc) const {
    Residue const* next = Neighbors.Next();
    if (next == nullptr) return orv::MakeNaN<double>();
    if (altLoc != 0) return ConformationTorsion(*this, altLoc, &ResidueRotamer::Psi);
    return Torsion(backbone.N, backbone.CA, backbone.C, next->backbone.N);
}

double Residue::Omega(char altLoc) const {
    Residue const* next = Neighbors.Next();
    if (next == nullptr) return orv::MakeNaN<double>();
    if (altLoc != 0) return ConformationTorsion(*this, altLoc, &ResidueRotamer::Omega);
    return Torsion(backbone.CA, backbone.C, next->backbone.N, next->backbone.CA);
}

// The neighbour must not be null; the callers test it. For location B, a neighbour with A and B
// supplies its B atom, while one with a single conformation supplies its own backbone. If the
// matching conformation lacks the atom, null is returned without falling back.
Atom const* ResidueRotamer::NeighbourAtom(Residue const* neighbour, Atom* BackboneCore::*atom) const {
    if (neighbour->rotamers.size() > 1) {
        if (orv::rc_ptr<ResidueRotamer> const* same = neighbour->rotamers.resolve(altLoc))
            return (*same)->backbone.*atom;
    }
    return neighbour->backbone.*atom;
}

double ResidueRotamer::Phi(BackboneCore const* previous) const {
    Atom const* c = nullptr;
    // A backbone that is passed in is used alone: if its C is missing the result is NaN, and the
    // owner's neighbour is not tried.
    if (previous != nullptr) {
        c = previous->C;
    } else if (owner != nullptr && owner->Neighbors.Previous() != nullptr) {
        c = NeighbourAtom(owner->Neighbors.Previous(), &BackboneCore::C);
    }
    return Torsion(c, backbone.N, backbone.CA, backbone.C);
}

double ResidueRotamer::Psi(BackboneCore const* next) const {
    Atom const* n = nullptr;
    if (next != nullptr) {
        n = next->N;
    } else if (owner != nullptr && owner->Neighbors.Next() != nullptr) {
        n = NeighbourAtom(owner->Neighbors.Next(), &BackboneCore::N);
    }
    return Torsion(backbone.N, backbone.CA, backbone.C, n);
}

double ResidueRotamer::Omega(BackboneCore const* next) const {
    Atom const *n = nullptr, *ca = nullptr;
    if (next != nullptr) {
        n = next->N;
        ca = next->CA;
    } else if (owner != nullptr && owner->Neighbors.Next() != nullptr) {
        n = NeighbourAtom(owner->Neighbors.Next(), &BackboneCore::N);
        ca = NeighbourAtom(owner->Neighbors.Next(), &BackboneCore::CA);
    }
    return Torsion(backbone.CA, backbone.C, n, ca);
}

signed char ResidueRotamer::ComputeChiAngles_NEW(float* out) const {
    // The caller must provide room for five floats. All bits set reads as NaN, so entries not
    // reached below stay undefined, also for an unknown type.
    std::memset(out, 0xFF, 5 * sizeof(float));
    if (!KnownType(type)) return 0;

    // Starting at C makes the first torsion C-N-CA-CB, which goes to out[0]; the next atom, such
    // as CG, gives N-CA-CB-CG, which is chi1 in out[1].
    Atom const* chain[9] = {backbone.C, backbone.N, backbone.CA};
    int length = 3;
    short names = 0;
    char const* const* chiAtoms = type.MainChainAtomNames(&names);
    // The hydroxyl hydrogen of tyrosine does not continue the chain: it is measured apart.
    if (type.Code == ResidueType::TYR) --names;
    for (short i = 0; i < names && length < 9; ++i) chain[length++] = Find(AtomId(chiAtoms[i]));

    int consecutive = 0;
    orv::ChainBuilder frame;
    for (int i = 0; i < length; ++i) {
        // A gap restarts the count, and no torsion is written until four atoms in a row are found
        // again. The return value thus reflects the last unbroken stretch: outside tyrosine, a
        // missing final atom gives -3 even though earlier entries were written.
        if (chain[i] == nullptr) {
            consecutive = 0;
            continue;
        }
        if (++consecutive < 4) continue;
        // The frame is built only at the fourth atom of a stretch. After that GetTorsionAndMove
        // carries it along, so the atoms must be visited in order.
        if (consecutive == 4) frame.InitByPoints(chain[i - 3]->position, chain[i - 2]->position, chain[i - 1]->position);
        out[i - 3] = static_cast<float>(frame.GetTorsionAndMove(chain[i]->position, nullptr, nullptr));
    }

    if (type.Code == ResidueType::TYR) {
        // This torsion rests on its own four atoms, so out[3] can be written even when the chain
        // above is broken. The extra count lets the result include the hydroxyl chi.
        Atom const *hh = Find(AtomId("HH")), *ce1 = Find(AtomId::CE1), *cz = Find(AtomId::CZ), *oh = Find(AtomId("OH"));
        if (hh != nullptr && ce1 != nullptr && cz != nullptr && oh != nullptr) {
            orv::ChainBuilder const ring(ce1->position, cz->position, oh->position);
            out[3] = static_cast<float>(ring.GetTorsion(hh->position, nullptr, nullptr, false));
            ++consecutive;
        }
    }
    return static_cast<signed char>(consecutive - 3);
}

bool ResidueRotamer::ComputeChiAngles_OLD(float* out) const {
    // The count of the full computation is one more than the chis it wrote (the
    // C-N-CA-CB torsion comes first).
    signed char const found = ComputeChiAngles_NEW(out);
    // Lysine has four chis: its eight atoms from C to NZ give 8 - 3 = 5, which equals 4 + 1. The
    // type is tested again so that ChiNumber is not asked about an unknown one.
    return KnownType(type) && found == type.ChiNumber(true) + 1;
}

bool ResidueRotamer::ChiAnglesDefined(bool withHydroxyl) const {
    if (backbone.N == nullptr || backbone.CA == nullptr || backbone.C == nullptr) return false;
    // Glycine has no side-chain atoms to look for, so the three backbone atoms are enough.
    if (type.Code == ResidueType::GLY) return true;
    if (!KnownType(type)) return false;
    int const n = type.ChiNumber(withHydroxyl);
    char const* const* sc_main_atoms = type.MainChainAtomNames(nullptr);
    // The bound is inclusive because n chis need n + 1 side-chain atoms: chi1 alone, N-CA-CB-CG,
    // already needs CB and CG.
    for (int i = 0; i <= n; ++i) {
        ORV_ASSERT(sc_main_atoms[i] != NULL, "Proteins",
                   "Internal inconsistency in class 'Chemistry::ResidueTpye'");
        if (Find(AtomId(sc_main_atoms[i])) == nullptr) return false;
    }
    // The hydroxyl torsion of tyrosine is measured over CE1, CZ, OH and HH, so these are required
    // by name, as ComputeChiAngles_NEW does.
    if (type.Code == ResidueType::TYR && withHydroxyl) {
        for (char const* name : {"HH", "CE1", "CZ", "OH"})
            if (Find(AtomId(name)) == nullptr) return false;
    }
    return true;
}

}  // namespace Chemistry
