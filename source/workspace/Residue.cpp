// Residue positions: construction, identifiers, chain neighbours, backbone angles,
// spatial clones and the split of the rotamers' backbone atom sets.
#include "Residue.h"

#include "CmnDef.h"
#include "Space.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// 180 / pi; GetPhi and GetPsi multiply by it unless radians are asked for.
constexpr double kDegreesPerRadian = 57.29577951308232;

// An identifier inside a sentence: without the blank of an empty insertion code.
std::string InSentence(char const* id) {
    std::string text(id);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

// Both bb and residue start on null pointers; the body gives bb its cache once the members exist.
// OnAtomsChange comes last, when all four backbone atoms are in the map.
CResidue::CResidue(Vector3D const& n, Vector3D const& ca, Vector3D const& c, Vector3D const& o)
    : cache(kCacheSlots), bb(nullptr), residue(nullptr, ' ', nullptr) {
    // The self energy takes ln(p b), so a boost of 1 leaves a type's probability as it is.
    for (double& boost : boosts) boost = 1.0;
    PlaceBackbone(n, ca, c, o);
    bb.aCache = &cache;
    residue.OnAtomsChange();
}

// Builds the clone from the inside out: cache, shared set, atoms, then rotamers, with positions
// moved by m. The source is only read, and the clone owns its cache and its rotamers.
CResidue::CResidue(CResidue const& source, orv::Math::SpatialMovement3D const& m)
    : cache(source.cache), bb(nullptr), residue(nullptr, ' ', nullptr) {
    cache.Move(m);
    // bb must look into the clone's own cache, not the source's. The slot numbers it takes over
    // from source.bb stay valid because the cache was copied whole.
    bb.aCache = &cache;
    bb.CollateWith(source.bb);
    space = source.space;
    // The clone is marked by a backquote for chain and insertion code and by the negated number:
    // residue 42 becomes -42.
    residue.pdbPos = Chemistry::pdbData::ResidueID(
        '\x60', static_cast<std::int16_t>(-source.residue.pdbPos.resSeq), '\x60');

    bool copied = false;
    for (auto const& [name, atom] : source.residue.atomMap) {
        Chemistry::Atom& moved = residue.atomMap[name];
        moved = atom;
        // The assignment above copied the whole atom with its old place; only the position is
        // replaced, rotated first and then translated.
        moved.position = m.rotation * atom.position + m.translation;
        copied = true;
    }
    std::memcpy(boosts, source.boosts, sizeof boosts);
    allowPendentCompletion = source.allowPendentCompletion;
    terminal_hash = source.terminal_hash;

    for (TRotamer const* r : source.rotamers) {
        CResidueRotamer const* const sr = const_cast<TRotamer*>(r)->AsResidue();
        auto* const clone = new CResidueRotamer(*sr, m);
        // As with bb, the rotamer's remainder set is tied to the clone's cache before it takes
        // over the source's slots, and both happen before the rotamer joins the list.
        clone->fixed.aCache = &cache;
        clone->fixed.CollateWith(sr->fixed);
        AddRotamer(clone);
    }
    // Waits until the rotamers are added, so that the box is computed with them.
    InitializeBoundingBox();
    // A moved clone stands elsewhere among its surroundings, so the source's persistency carries
    // over only when m moves nothing.
    persistent = source.persistent && m.IsIdentity();
    if (copied) residue.OnAtomsChange();
}

// An exception leaving a destructor would end the program, so error texts are caught and printed
// here. The two steps have separate try blocks: a failure to erase the rotamers must not keep the
// residue from being taken out of the workspace's protein.
CResidue::~CResidue() {
    auto const report = [](char const* text) {
        orv::Color::Scope colour(159);
        orv::get_printf_ptr()("\n%s\n", text);
    };
    try {
        EraseAllRotamers();
    } catch (char const* text) {
        report(text);
        // The erasure stopped part way, so the links to the neighbours are cut here before the
        // object goes away.
        DetachFromNeighbours();
    }
    try {
        if (space != nullptr) space->protein.RemoveResidue(&residue);
    } catch (char const* text) {
        report(text);
    }
}

void CResidue::PlaceBackbone(Vector3D const& n, Vector3D const& ca, Vector3D const& c, Vector3D const& o) {
    residue.atomMap[Chemistry::AtomId::N].position = n;
    residue.atomMap[Chemistry::AtomId::CA].position = ca;
    residue.atomMap[Chemistry::AtomId::C].position = c;
    residue.atomMap[Chemistry::AtomId::O].position = o;
}

// The reference points into the residue's atom map, so it holds only as long as that atom stays
// there. A missing atom fails the assertion instead of giving a default position.
CResidue::Vector3D const& CResidue::AtomPosition(Chemistry::AtomId const& name) const {
    Chemistry::Atom const* const atom = residue.atomMap.resolve(name);
    ORV_ASSERT(atom != nullptr, kResidueUnit, "Backbone atom is missing");
    return atom->position;
}

CResidueRotamer* CResidue::ResidueRotamerAt(std::uint16_t index) const { return rotamers.at(index)->AsResidue(); }

// The buffer needs room for sizeof idText characters. Chain A, number 12 and no insertion code
// give ".A.12 " while there are no rotamers; afterwards up to three letters of the first rotamer's
// type name come before the first dot, so the text can change as rotamers are added or erased. The
// result is that of snprintf: the length of the full text, even if it was cut.
int CResidue::WriteId(char* buffer) const {
    Chemistry::pdbData::ResidueID const& pos = residue.pdbPos;
    // A blank insertion code (0 in the identifier) is written as the blank of a PDB file.
    char const insertion = pos.iCode != '\0' ? pos.iCode : ' ';
    if (!rotamers.empty()) {
        CResidueRotamer const* const first = rotamers.front()->AsResidue();
        return std::snprintf(buffer, sizeof idText, "%.3s.%c.%i%c", first->Type().Name(), pos.chainID,
                             static_cast<int>(pos.resSeq), insertion);
    }
    return std::snprintf(buffer, sizeof idText, ".%c.%i%c", pos.chainID, static_cast<int>(pos.resSeq), insertion);
}

// Nothing here keeps the new object, so the caller takes it over.
TRotameric* CResidue::CreateSpatialClone(orv::Math::SpatialMovement3D const& m) const { return new CResidue(*this, m); }

// The cache goes first: bb refers to atom sets held there, and its hierarchies must be updated
// from the moved atoms.
void CResidue::ShallowMove(orv::Math::SpatialMovement3D const& m) {
    cache.Move(m);
    bb.UpdateHierarchies();
    TRotameric::ShallowMove(m);
}

void CResidue::DeleteObject() { ORV_NOT_IMPLEMENTED(kResidueUnit); }

// Chain A, number 12 and a blank insertion code come as 0x41000C20 and leave as 0x41000C00. The
// plain number 32 is 0x20, whose low byte also looks like a blank, but its top byte is 0, so it
// stays 32.
std::uint32_t CResidue::PositionId(std::uint32_t packed) {
    // Only an identifier with a chain character is a position read from a file (whose
    // blank chain is ' '); a plain number, such as one AddResidue chose, is left as it is.
    bool const blank = (packed & 0xFFu) == static_cast<unsigned char>(' ') && (packed >> 24) != 0;
    return blank ? packed & ~0xFFu : packed;
}

std::string CResidue::PositionText(std::uint32_t packed) {
    return Chemistry::PositionText(Chemistry::pdbData::ResidueID(PositionId(packed)));
}

// Returns the former setting, so that a caller can put it back. Setting the same value again costs
// nothing, as persistency is dropped only on a change.
bool CResidue::AllowPendentCompletion(bool allow) {
    bool const previous = allowPendentCompletion;
    allowPendentCompletion = allow;
    // A chain end's backbone atoms change with its capping.
    if (allow != previous) SetPersistency(false, false);
    return previous;
}

// Steps through the workspace's map in the order of identifiers, so the result need not be bonded
// to this residue or lie in its chain. Null means no workspace or an end of the map. The residue
// must be registered under its id: a spatial clone has a workspace but no entry and fails the
// assertions.
TUPEX::IResidue const* CResidue::NeighbourById(bool next) const {
    if (space == nullptr) return nullptr;
    auto const& rMap = space->rMap;
    auto const i = rMap.find(id);
    ORV_ASSERT_AS(i != rMap.end(), "i != ws->rMap.end()", kResidueUnit, "Internal data integrity fault");
    ORV_ASSERT_AS(i->second->AsResidue() == this, "i->second->AsResidue() == this", kResidueUnit,
                  "Internal data integrity fault");
    if (next) {
        auto const j = std::next(i);
        return j == rMap.end() ? nullptr : j->second;
    }
    return i == rMap.begin() ? nullptr : std::prev(i)->second;
}

// Follows the chain link between the chemical residues, then looks the neighbour's position up in
// the workspace to get from the chemical residue to the workspace's own object.
TUPEX::IResidue const* CResidue::NeighbourInChain(bool next) const {
    Chemistry::Residue const* const neighbour = next ? residue.Neighbors.Next() : residue.Neighbors.Previous();
    if (neighbour == nullptr || space == nullptr) return nullptr;
    return static_cast<CConformationalSpace const*>(space)->Residue(neighbour->pdbPos.HashCode());
}

TUPEX::IResidue const* CResidue::Prev(bool byId) const { return byId ? NeighbourById(false) : NeighbourInChain(false); }

TUPEX::IResidue const* CResidue::Next(bool byId) const { return byId ? NeighbourById(true) : NeighbourInChain(true); }

TUPEX::IResidue* CResidue::Prev(bool byId) {
    // The cast to const selects the const overload; without it this function would call itself
    // without end. Casting the constness away again is sound, since the caller holds a non-const
    // residue.
    return const_cast<TUPEX::IResidue*>(static_cast<CResidue const*>(this)->Prev(byId));
}

TUPEX::IResidue* CResidue::Next(bool byId) {
    return const_cast<TUPEX::IResidue*>(static_cast<CResidue const*>(this)->Next(byId));
}

// The chemical residue gives radians: -1.0472 is returned as it is or as about -60 degrees.
double CResidue::GetPhi(bool radians) const { return residue.Phi(0) * (radians ? 1.0 : kDegreesPerRadian); }

double CResidue::GetPsi(bool radians) const { return residue.Psi(0) * (radians ? 1.0 : kDegreesPerRadian); }

// Stores the boost for one residue type, replacing an earlier one instead of multiplying with it.
// The code is used as an index, so it must be 0 to 20; a char that turns negative as an int is
// refused by the lower bound. Zero and negative boosts are refused because the self energy takes
// the logarithm.
void CResidue::BoostAminoAcid(char code, double boost) {
    int const aa_code = code;
    ORV_REQUIRE(0 <= aa_code && aa_code < kBoostCount, kResidueUnit,
                "Invalid amono acid probability boosting: BoostAminoAcid on " << IdString() << " takes a residue type "
                                                                              << "number from 0 to " << kBoostCount - 1
                                                                              << ", not " << aa_code);
    double const aa_rotamers_probability_boost = boost;
    // An infinite boost would only fail later, as an energy that is not finite.
    ORV_REQUIRE(std::isfinite(aa_rotamers_probability_boost) && aa_rotamers_probability_boost > 0.0, kResidueUnit,
                "Invalid amono acid probability boosting: BoostAminoAcid on " << IdString() << " takes a positive "
                                                                              << "finite boost, not " << boost);
    boosts[aa_code] = aa_rotamers_probability_boost;
}

// Works in two passes. The first caches each enabled rotamer's whole atom set and collects the
// slots; the second splits them. If two rotamers need {a, b, c} and {a, b, d}, bb gets {a, b} and
// the rotamers keep {c} and {d}. Comparing slots in place of atoms relies on the cache giving
// equal sets the same slot.
void CResidue::DiscloseAtomSets() {
    std::vector<std::uint8_t> wholeSets;
    wholeSets.reserve(rotamers.size());
    std::uint8_t n_term = 0;
    std::uint8_t c_term = 0;
    unsigned index = 0;
    for (TRotamer* r : rotamers) {
        if (r->isEnabled()) {
            // Each call overwrites terminal_hash, while n_term and c_term still hold the previous
            // rotamer's slots. If the first rotamer gives N slot 5 and the next 7, the check sees
            // 5 against 7 and fails. A 0 means that no rotamer came before.
            std::uint8_t const whole = r->AsResidue()->CacheSupplementaryAtoms(
                residue, allowPendentCompletion, &terminal_hash.N, &terminal_hash.C);
            // A client may give one position prolines and other types at once.
            ORV_REQUIRE(n_term == 0 || n_term == terminal_hash.N, kResidueUnit,
                        "All rotamers must yield the same N-terminal atoms. "
                            << index << " @ " << InSentence(IdString())
                            << ": the enabled rotamers of a residue are all prolines or none (a proline's N carries "
                               "other hydrogens and another charge); disable the one kind or the other");
            ORV_ASSERT(c_term == 0 || c_term == terminal_hash.C, kResidueUnit,
                       "All rotamers must yield the same C-terminal atoms. " << index << " @ " << IdString());
            n_term = terminal_hash.N;
            c_term = terminal_hash.C;
            wholeSets.push_back(whole);
        }
        // Disabled rotamers count too, so the number in the message is the rotamer's place in the
        // full list.
        ++index;
    }
    if (wholeSets.empty()) {
        // A residue without an enabled rotamer has no backbone atoms: its atoms leave the
        // energies of the others, as they were never in them in a workspace that held
        // the residue so from the start.
        terminal_hash = TerminalSets{};
        bb.BeginTransformation(0);
        return;
    }

    std::uint8_t const shared =
        cache.GenerateIntersection(wholeSets.data(), static_cast<std::uint16_t>(wholeSets.size()));
    // A residue not marked as altered must arrive at the shared set it already had; otherwise
    // energies kept for it would belong to other atoms.
    ORV_ASSERT_AS(this->isAltered() || (shared == bb.Hash()), "this->isAltered() || ( shared == bb.Hash() )",
                  kResidueUnit,
                  "Backbone's peristency failure in residue \"" << residue.pdbPos << "\"  shared = " << unsigned{shared}
                                                                << " bb.Hash() = " << unsigned{bb.Hash()} << "\n");
    bb.BeginTransformation(shared);

    auto whole = wholeSets.begin();
    for (TRotamer* r : rotamers) {
        if (!r->isEnabled()) continue;
        CResidueRotamer* const rotamer = r->AsResidue();
        // wholeSets has entries for enabled rotamers only, so the iterator may advance only after
        // the test above; otherwise rotamers would be split with another one's set.
        std::uint8_t const non_shared = cache.GenerateDifference(*whole++, shared);
        // Read once before Refresh, so that both checks apply to the same rotamers whatever
        // Refresh changes.
        bool const checked = !rotamer->isAltered();
        if (checked)
            ORV_ASSERT_AS(this->isAltered() || (rotamer->fixed.Hash() == non_shared),
                          "this->isAltered() || ( rotamer->fixed.Hash() == non_shared )", kResidueUnit,
                          "Persistency failure for rotamer " << rotamer->index() << " of residue " << residue.pdbPos);
        // A rotamer whose own backbone atoms change holds their energies with every frame
        // and backbone of the last update: it takes them all anew.
        if (!rotamer->isFresh() && rotamer->fixed.Hash() != non_shared) rotamer->Refresh();
        rotamer->fixed.BeginTransformation(non_shared);
        if (checked)
            ORV_ASSERT_AS(this->isAltered() || (!rotamer->fixed.Added.isNotEmpty() && !rotamer->fixed.Removed.isNotEmpty()),
                          "this->isAltered() || ( rotamer->fixed.Added.isEmpty() && rotamer->fixed.Removed.isEmpty() )",
                          kResidueUnit,
                          "Persistency failure for rotamer " << rotamer->index() << " of residue " << residue.pdbPos);
    }
}

// Disabled rotamers are refreshed as well, unlike in DiscloseAtomSets, which passes over them.
void CResidue::RefreshRotamers() {
    for (TRotamer* r : rotamers)
        if (!r->isFresh()) r->AsResidue()->Refresh();
}

void CResidue::InvalidateStalePairs() {
    short index = 0;
    for (TRotamer* r : rotamers) {
        CResidueRotamer* const rotamer = r->AsResidue();
        if (rotamer->pairsStale) {
            // The index is the rotamer's place in the full list, which is why it advances for
            // rotamers that are not stale too. Clearing the flag afterwards makes one change cause
            // one reset.
            InvalidateLines(index);
            rotamer->SetPersistency(false);
            rotamer->pairsStale = false;
        }
        ++index;
    }
}

void CResidue::NormalizeAtomSets() {
    bb.FinishTransformation();
    bool changed = false;
    for (TRotamer* r : rotamers) {
        if (!r->isEnabled()) continue;
        AtomsManager& fixed = r->AsResidue()->fixed;
        // Compared before FinishTransformation closes the step from the previous set to the
        // current one.
        changed = changed || fixed.prevHash != fixed.curHash;
        fixed.FinishTransformation();
    }
    // The rotamers' boxes held the atoms they gave up until now.
    if (changed) InitializeBoundingBox();
}

// Each line shows the previous and the current slot, with + for an enabled rotamer and - for a
// disabled one. Between DiscloseAtomSets and NormalizeAtomSets the two slots can differ.
std::uint16_t CResidue::PrintCache() const {
    cache.Print(0);
    auto const print = orv::get_printf_ptr();
    print("Backbone : %u -> %u\n", unsigned{bb.prevHash}, unsigned{bb.curHash});
    unsigned index = 0;
    for (TRotamer const* r : rotamers) {
        CResidueRotamer const* const rotamer = r->AsResidue();
        print("%3u (%c) : %u -> %u\n", index++, rotamer->isEnabled() ? '+' : '-', unsigned{rotamer->fixed.prevHash},
              unsigned{rotamer->fixed.curHash});
    }
    return CountRotamers();
}
