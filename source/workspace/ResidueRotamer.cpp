// Residue rotamers: the side chain they own, their backbone atoms, frame and internal
// energies, self energy, atom and angle listings and disulfide partners.
#include "CmnDef.h"
#include "Elements.h"
#include "FlexibleSCEnergy.h"
#include "InterfaceCall.h"
#include "Residue.h"
#include "Space.h"
#include "Substance.h"
#include "TrigInfo.h"
#include "UndefinedNumbers.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <set>

namespace {

using Chemistry::AtomId;
using Chemistry::ElementInfo;
using Chemistry::Substance;
using orv::TrigInfo;

Substance const* TypeOf(ElementInfo const* element, double charge) { return Substance::Make(element, charge, -1); }

// The atom types of the supplementary backbone atoms, interned once.
struct BackboneTypes {
    // The charges balance by group. Inside a chain N, H, CA, C and O give -0.35 + 0.25 + 0.1 +
    // 0.55 - 0.55 = 0. A completed C terminus gives 1.1 - 2 * 1.05 = -1 for its carbon and two
    // oxygens. Changing one value therefore shifts the net charge of its group.
    Substance const* nProline = TypeOf(ElementInfo::N, -0.2);
    Substance const* n = TypeOf(ElementInfo::N, -0.35);
    Substance const* ca = TypeOf(ElementInfo::C, 0.1);
    Substance const* amideH = TypeOf(ElementInfo::H, 0.25);
    Substance const* terminalHProline = TypeOf(ElementInfo::H, 0.55);
    Substance const* terminalH = TypeOf(ElementInfo::H, 0.36);
    Substance const* cTerminalC = TypeOf(ElementInfo::C, 1.1);
    Substance const* c = TypeOf(ElementInfo::C, 0.55);
    Substance const* cTerminalO = TypeOf(ElementInfo::O, -1.05);
    Substance const* o = TypeOf(ElementInfo::O, -0.55);

    static BackboneTypes const& Get() {
        // Built on the first call and shared from then on; C++ makes the initialization of a local
        // static thread-safe.
        static BackboneTypes const types;
        return types;
    }
};

// Marks an angle as undefined. The bits are copied with memcpy, as reading an integer through a
// float pointer would break the aliasing rules.
float QuietNaN() {
    std::uint32_t const bits = 0x7fc00000u;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The cosine comes first in TrigInfo; the negated torsion of the OXT atom below relies on the same
// order.
TrigInfo Trig(double angle) { return TrigInfo{std::cos(angle), std::sin(angle)}; }

// The pair energy of the atoms of a hierarchy with a frame's atoms.
double FrameEnergy(TRotamer::Hierarchy& atoms, TRotamer::Hierarchy& frame) {
    Chemistry::PairwiseEnergy handler(Chemistry::Atom::PwEnergyCalculator::Default);
    auto* const mine = atoms.GetBVHRoot();
    auto* const theirs = frame.GetBVHRoot();
    // A hierarchy without atoms has no root, and boxes that do not overlap have no pairs to visit;
    // in both cases the walk is skipped and the sum is returned as the handler started it.
    if (mine != nullptr && theirs != nullptr && orv::kDOPs::Overlap(mine->box, theirs->box))
        mine->FindClashes(theirs, &handler, 65535);
    return handler.sum;
}

// The backbone names that lead an atom listing; the rest follow in name order.
std::set<AtomId> const& bb_id_set() {
    static std::set<AtomId> const names{AtomId::N, AtomId::CA, AtomId::C, AtomId::O, AtomId::H, AtomId::OXT};
    return names;
}

}  // namespace

// The side chain has a type but no place yet: CreateRotamer initializes it on the backbone and
// sets the atom cache of the fixed set afterwards.
CResidueRotamer::CResidueRotamer(Chemistry::ResidueType type, double rotamerProbability)
    : fsc(Chemistry::FlexibleSideChain::CreateNew(type)), probability(rotamerProbability) {}

// Makes a copy moved as a rigid body. The cached energies, the profile id and their dirty marks
// are taken over as they stand, so a value that was due for recomputation stays due in the copy.
// The owner, the fixed atom set and the bonds are not carried over.
CResidueRotamer::CResidueRotamer(CResidueRotamer const& source, orv::Math::SpatialMovement3D const& m)
    : fsc(source.fsc->Clone(&m)),
      probability(source.probability),
      weight(source.weight),
      frameEnergy(source.frameEnergy),
      internalEnergy(source.internalEnergy),
      fscHash(source.fscHash),
      hashDirty(source.hashDirty),
      energyDirty(source.energyDirty),
      rotamerClass(source.rotamerClass) {
    // These members belong to the base class, so they are assigned here and cannot stand in the
    // initializer list.
    optimal = source.optimal;
    fresh = source.fresh;
    enabled = source.enabled;
    active = source.active;
    persistent = source.persistent;
}

CResidueRotamer::~CResidueRotamer() {
    delete fsc;
    DropBonds();
}

// Bonds are held on both sides, so this rotamer is taken out of each partner's set before its own
// is emptied. The destructor relies on this: otherwise partners would keep a pointer to a deleted
// rotamer.
void CResidueRotamer::DropBonds() {
    for (CResidueRotamer* partner : bonded) partner->bonded.erase(this);
    bonded.clear();
}

// Returns the rotamer to a state without environment. The internal energy is set to zero and
// marked as current, so GetSelfEnergy uses that zero until something sets energyDirty again,
// whereas the profile id is recomputed at its next use.
void CResidueRotamer::Refresh() {
    fsc->ClearStaticEnvironment();
    frameEnergy = 0.0;
    internalEnergy = 0.0;
    energyDirty = false;
    hashDirty = true;
    fresh = 1;
    InvalidateAllInteractions();
}

CResidue* CResidueRotamer::OwnerResidue() const { return owner != nullptr ? owner->AsResidue() : nullptr; }

// Needs an owner that already belongs to a workspace, as the parameters are those of the
// workspace's configuration, indexed by the type code.
TupexParams::ResidueTypeParams const& CResidueRotamer::GetParams() const {
    ORV_ASSERT_AS(owner != nullptr, "owner != NULL", kResidueUnit, "Owner is missing");
    CConformationalSpace const* const space = owner->space;
    ORV_ASSERT_AS(space != nullptr, "space != NULL", kResidueUnit, "Space is missing");
    return space->cfg.TypeParams[Type().Code];
}

double CResidueRotamer::GetSelfEnergy() const {
    TupexParams::ResidueTypeParams const& params = GetParams();
    // The side chain's energy is computed on demand and kept until energyDirty is set again; a
    // const method can do so because the cached members are mutable.
    if (energyDirty) {
        internalEnergy = fsc->GetSelfEnergy(params.cfrmRT);
        energyDirty = false;
    }
    ORV_ASSERT(probability > 0.0, kResidueUnit, "Invalid rotamer's probabilty");
    double const boost = OwnerResidue()->boosts[Type().Code];
    // With probability 0.25 and boost 2 the logarithm is ln 0.5 = -0.693, so the first term adds
    // 0.693 times cLogCoeff. A product of 1 adds nothing, and a larger one lowers the energy.
    return -params.cLogCoeff * std::log(probability * boost) + frameEnergy + internalEnergy;
}

// Works in two steps: a change other than zero makes the pair energies stale, but the self energy,
// the profile and the persistency are given up above 0.001 alone. A change of 0.0005 thus sets
// pairsStale and leaves the rest.
void CResidueRotamer::NoteEnvironmentChange(double change) {
    if (change != 0) pairsStale = true;
    if (!(change > 0.001)) return;
    energyDirty = true;
    hashDirty = true;
    SetPersistency(false);
}

// The fixed atoms and the side chain are handled apart: the energy of the fixed atoms with the
// frame goes into frameEnergy here, while the side chain takes the frame into its static
// environment. Set index 0 means there are no fixed atoms to count.
void CResidueRotamer::AddFrame(Hierarchy& frame) {
    if (fixed.Hash() != 0) {
        double const sum = FrameEnergy(*fixed.pCurrent, frame);
        if (sum != 0) frameEnergy += sum;
    }
    NoteEnvironmentChange(fsc->AddStaticEnvironment(&frame, Chemistry::Atom::PwEnergyCalculator::Default,
                                                    Chemistry::FlexibleSideChain::FromAtomDOP));
}

// The amount taken off is measured with the previous set of fixed atoms, whereas AddFrame measures
// with the current one. Removing and re-adding a frame thereby moves its energy from the old set
// to the new.
void CResidueRotamer::RemoveFrame(Hierarchy& frame) {
    double const sum = FrameEnergy(*fixed.pPrevious, frame);
    if (sum != 0) frameEnergy -= sum;
    NoteEnvironmentChange(fsc->EraseStaticEnvironment(&frame, Chemistry::Atom::PwEnergyCalculator::Default,
                                                      Chemistry::FlexibleSideChain::FromAtomDOP));
}

std::uint8_t CResidueRotamer::GetFscHash() const {
    if (hashDirty) {
        fscHash = fsc->GetInternalEnergiesHash();
        hashDirty = false;
    }
    return fscHash;
}

void CResidueRotamer::Reconfigure(double) {
    InvalidateAllInteractions();
    InvalidateInternalEnergy();
}

// Recomputes nothing: GetFscHash and GetSelfEnergy do the work when next asked, so several changes
// in a row cost one computation.
void CResidueRotamer::InvalidateInternalEnergy() {
    hashDirty = true;
    energyDirty = true;
}

void CResidueRotamer::AppendToFile(char const*, bool) const { ORV_NOT_IMPLEMENTED(kResidueUnit); }

// The box covers the side chain and both the previous and the current fixed atoms, so it stays
// large enough while the two sets differ.
TRotamer::Box& CResidueRotamer::ExtendBoundingBox(Box& box) const {
    box << fsc->GetBoundingBox();
    AtomsManager& manager = const_cast<AtomsManager&>(fixed);
    box << *manager.pPrevious->get_BoundingBox();
    box << *manager.pCurrent->get_BoundingBox();
    return box;
}

// The energies and their dirty marks are left as they are; just the persistency is given up.
void CResidueRotamer::ShallowMove(orv::Math::SpatialMovement3D const& m) {
    SetPersistency(false);
    fsc->Move(m);
    fixed.UpdateHierarchies();
}

// Called with null it returns the number of partners, which is the room the array needs in a
// second call.
std::uint16_t CResidueRotamer::GetExternalBonds(TUPEX::IRotamer** out) const {
    if (out != nullptr)
        for (CResidueRotamer* partner : bonded) *out++ = partner;
    return static_cast<std::uint16_t>(bonded.size());
}

void CResidueRotamer::PrepareForOptimization() {
    TRotamer::PrepareForOptimization();
    // The bonds are settled anew, among the active rotamers: a bond of a rotamer disabled
    // since is none any more.
    DropBonds();
}

TUPEX::ResidueType CResidueRotamer::AcidType() const { return TUPEX::ResidueType(Type()); }

// Returns the number of chi angles and ends a shorter list with a NaN. For two angles it writes
// out[0] and out[1], puts NaN into out[2] and leaves out[3] alone; with four angles there is no
// end mark. Either array may be null.
std::uint8_t CResidueRotamer::GetAngles(float* chi, float* sigma) const {
    int const n = Type().ChiNumber(true);
    if (n == 0) {
        if (chi != nullptr) chi[0] = QuietNaN();
        if (sigma != nullptr) sigma[0] = QuietNaN();
        return 0;
    }
    auto const fill = [n](float* out, Chemistry::ChiVector const& values) {
        if (out == nullptr) return;
        for (int i = 0; i < n; ++i) out[i] = static_cast<float>(values[static_cast<unsigned>(i)]);
        if (n < 4) out[n] = QuietNaN();
    };
    fill(chi, fsc->GetChiAngles());
    fill(sigma, fsc->GetChiVariances());
    return static_cast<std::uint8_t>(n);
}

std::uint16_t CResidueRotamer::GetAtoms(TUPEX::AtomInfo* out) const try {
    CResidue const* const residue = OwnerResidue();
    TUPEX::InterfaceCall const call(residue != nullptr ? residue->space : nullptr);
    ORV_ASSERT_AS(residue != nullptr, "owner != NULL", kResidueUnit, "Owner is missing");
    kDOPsAtomCache const& cache = residue->cache;
    std::uint8_t const shared = residue->bb.Hash();
    std::uint8_t const own = fixed.Hash();
    auto const& sideChain = fsc->LevelAtoms();
    // The count adds up the two sets and the side chain, while the listing below merges the sets
    // by name. A name held by both is written once, so the number returned by the filling call is
    // the one to use.
    if (out == nullptr)
        return static_cast<std::uint16_t>(cache.GetSet(shared).size() + cache.GetSet(own).size() + sideChain.size());

    kDOPsAtomCache::AtomMap atoms;
    cache.ReadAtoms(shared, atoms);
    cache.ReadAtoms(own, atoms);
    std::uint16_t n = 0;
    for (AtomId const& name : {AtomId::N, AtomId::CA, AtomId::C, AtomId::O, AtomId::H, AtomId::OXT}) {
        auto const found = atoms.find(name);
        if (found != atoms.end()) out[n++] = MakeAtomInfo(*found->second, name.Text());
    }
    // The names skipped here have to be the six listed in the loop above: one missing from
    // bb_id_set would be written twice, one missing from the loop would be left out.
    for (auto const& [name, atom] : atoms)
        if (bb_id_set().count(name) == 0) out[n++] = MakeAtomInfo(*atom, name.Text());
    for (auto const& [name, atom] : sideChain) out[n++] = MakeAtomInfo(*atom, name.Text());
    return n;
} catch (...) {
    // The locals of the function's try block are out of scope in its handler, so the owner is
    // looked up again, and it may be null.
    TUPEX::CallFailed(OwnerResidue() != nullptr ? OwnerResidue()->space : nullptr);
}

// Builds the backbone atoms of the rotamer's type with their hydrogens and, at a completed chain
// end, the terminal atoms, then registers them in the atom cache. Returns the index of the whole
// set and, on request, those of the N side and C side subsets; it does not assign them to the
// rotamer. The cache pointer of the fixed set must be set beforehand, and all four backbone atoms
// must exist.
std::uint8_t CResidueRotamer::CacheSupplementaryAtoms(Chemistry::Residue const& residue, bool allowCompletion,
                                                      std::uint8_t* nTerminal, std::uint8_t* cTerminal) {
    using Vector3D = orv::Math::Vector3D;
    BackboneTypes const& types = BackboneTypes::Get();
    bool const isProline = Type().Code == Chemistry::ResidueType::PRO;
    Chemistry::BackbonePointers const& backbone = residue.backbone;
    Vector3D const& N = backbone.N->position;
    Vector3D const& CA = backbone.CA->position;
    Vector3D const& C = backbone.C->position;
    Vector3D const& O = backbone.O->position;
    Chemistry::Residue const* const previous = residue.Neighbors.Previous();
    // An end without a neighbour is completed on request alone; otherwise it keeps the ordinary
    // types and gets no OXT.
    bool const completedC = residue.Neighbors.Next() == nullptr && allowCompletion;

    kDOPsAtomCache::AtomMap whole;
    kDOPsAtomCache::AtomMap nSet;
    kDOPsAtomCache::AtomMap cSet;

    // CA belongs to the whole set but to neither terminal subset.
    Chemistry::Atom ca(types.ca, CA);
    whole[AtomId::CA] = &ca;
    Chemistry::Atom n(isProline ? types.nProline : types.n, N);
    whole[AtomId::N] = &n;
    nSet[AtomId::N] = &n;

    // Built only when present: a default-made atom would intern a type of its own.
    std::optional<Chemistry::Hydrogen> hydrogens[3];
    auto const addHydrogen = [&](int k, AtomId const& name, Substance const* type, orv::ChainBuilder const& frame,
                                 TrigInfo const& torsion) {
        Vector3D direction;
        Vector3D const position = frame.BuildNextPoint(0.9, TrigInfo::Deg_120, torsion, &direction);
        hydrogens[k].emplace(type, position, direction);
        whole[name] = &*hydrogens[k];
        nSet[name] = &*hydrogens[k];
    };
    if (previous != nullptr) {
        if (!isProline) {
            // Torsion Pi about the CA to N bond puts the hydrogen in the plane of the three atoms,
            // on the side of N away from the previous residue's carbon. Proline gets none, as its
            // nitrogen is bonded to its own ring.
            orv::ChainBuilder const frame(previous->backbone.C->position, CA, N);
            addHydrogen(0, AtomId::H, types.amideH, frame, TrigInfo::Pi);
        }
    } else if (allowCompletion) {
        orv::ChainBuilder const frame(C, CA, N);
        // The table is indexed in tenths of a degree and takes negative indices, so 600 is 60
        // degrees.
        TrigInfo const plus60 = TrigInfo::table[600];
        TrigInfo const minus60 = TrigInfo::table[-600];
        static AtomId const H1 = AtomId::Raw("1H  ");
        static AtomId const H2 = AtomId::Raw("2H  ");
        static AtomId const H3 = AtomId::Raw("3H  ");
        if (isProline) {
            addHydrogen(0, H1, types.terminalHProline, frame, plus60);
            addHydrogen(1, H2, types.terminalHProline, frame, minus60);
        } else {
            // The three hydrogens stand 120 degrees apart around the CA to N bond, at 180, 60 and
            // -60; proline takes just the last two places.
            addHydrogen(0, H1, types.terminalH, frame, TrigInfo::Pi);
            addHydrogen(1, H2, types.terminalH, frame, plus60);
            addHydrogen(2, H3, types.terminalH, frame, minus60);
        }
    }

    orv::ChainBuilder frame(N, CA, C);
    double distance = 0.0;
    double angle = 0.0;
    // The distance, angle and torsion of the given O are measured here and used twice: for O
    // itself and, turned by half a circle, for OXT.
    double const torsion = frame.GetTorsion(O, &distance, &angle, false);
    TrigInfo const bondAngle = Trig(angle);

    std::optional<Chemistry::Oxygen> oxt;
    if (completedC) {
        // The builder is copied because MoveToNextPoint advances it; the original has to stay at C
        // for the O atom below.
        orv::ChainBuilder terminal = frame;
        Vector3D const position =
            terminal.MoveToNextPoint(distance, bondAngle, TrigInfo{-std::cos(torsion), -std::sin(torsion)});
        oxt.emplace(types.cTerminalO, position, terminal.BuildDirection(TrigInfo::Deg_120, TrigInfo::Zero),
                    terminal.BuildDirection(TrigInfo::Deg_120, TrigInfo::Pi));
        whole[AtomId::OXT] = &*oxt;
        cSet[AtomId::OXT] = &*oxt;
    }

    Chemistry::Atom c(completedC ? types.cTerminalC : types.c, C);
    whole[AtomId::C] = &c;
    cSet[AtomId::C] = &c;

    Vector3D const oPosition = frame.MoveToNextPoint(distance, bondAngle, Trig(torsion));
    // The builder now stands at O, so the two directions leave from there; building them before
    // the move would give those of C.
    Chemistry::Oxygen o(completedC ? types.cTerminalO : types.o, oPosition,
                        frame.BuildDirection(TrigInfo::Deg_120, TrigInfo::Zero),
                        frame.BuildDirection(TrigInfo::Deg_120, TrigInfo::Pi));
    whole[AtomId::O] = &o;
    cSet[AtomId::O] = &o;

    // Runs after the backbone atoms, so a fixed side chain atom replaces a backbone atom of the
    // same name in the whole set. The terminal subsets are not affected, and atoms without a type
    // are left out.
    for (auto const& [name, atom] : fsc->FixedAtoms())
        if (atom->type != nullptr) whole[name] = atom;

    kDOPsAtomCache& cache = *fixed.aCache;
    // The maps hold pointers to atoms that live in this call, so the sets have to be registered
    // before it returns.
    std::uint8_t const wholeSet = cache.CacheAtoms(whole);
    if (nTerminal != nullptr) *nTerminal = cache.CacheAtoms(nSet);
    if (cTerminal != nullptr) *cTerminal = cache.CacheAtoms(cSet);
    return wholeSet;
}
