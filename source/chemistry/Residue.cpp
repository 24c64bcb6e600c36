/*
 * Builds a residue from the records of one position, tests whether it can bond to a neighbour and
 * writes it back as records. Shared atoms live in the residue's own map and the rest in the maps
 * of the conformations, whose look-ups fall back to the residue. Init fills both sides, and
 * writing goes over them in the same split. Backbone pointers are cached, so a change to a map
 * must be followed by a new resolution before they are used. The bond tests work on those pointers
 * and set no links themselves.
 */
#include "Residue.h"

#include "CmnDef.h"
#include "InputWarning.h"
#include "TextStream.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

namespace Chemistry {

namespace {

// A location takes part only when at least one of its records is an ATOM record.
bool HasAtomRecords(pdbData::RESIDUE::AltLocation const& location) {
    for (pdbData::ATOM const* record : location.atoms)
        if (!record->isHetatm) return true;
    return false;
}

}  // namespace

Residue::ResidueNeighbors::BidirectionalChainCore const* Residue::ResidueNeighbors::GetChainCore(
    Residue const* residue) const {
    // The link's place inside a residue, found without touching the residue itself.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    constexpr std::size_t offset = offsetof(Residue, Neighbors);
#pragma GCC diagnostic pop
    return reinterpret_cast<BidirectionalChainCore const*>(reinterpret_cast<char const*>(residue) + offset);
}

Residue::Residue(pdbData::RESIDUE const* source, char altLoc, ICustomAtomsFilter const* filter) {
    if (source != nullptr) Init(*source, altLoc, filter);
}

Residue::~Residue() { DetachFromNeighbors(); }

// Clears the links on both sides but does not join the neighbours to each other: taking B out of
// A-B-C leaves A and C unlinked. Init and the destructor call it because a neighbour would
// otherwise keep pointing at a residue that was rebuilt or is gone.
void Residue::DetachFromNeighbors() {
    if (Neighbors.previous_ != nullptr) Neighbors.previous_->Neighbors.next_ = nullptr;
    if (Neighbors.next_ != nullptr) Neighbors.next_->Neighbors.previous_ = nullptr;
    Neighbors.previous_ = Neighbors.next_ = nullptr;
}

// Conformation pointers can refer to atoms in the residue's map, so they have to be resolved again
// along with the residue's own.
void Residue::OnAtomsChange() {
    ResidueAtomsContainer::OnAtomsChange();
    for (auto& entry : rotamers) entry.second->OnAtomsChange();
}

std::uint16_t Residue::Init(pdbData::RESIDUE const& source, char, ICustomAtomsFilter const* filter) {
    DetachFromNeighbors();
    rotamers.clear();
    pdbPos = source.locations.empty() ? pdbData::ResidueID() : source.Position;

    // A blank location made up only of HETATM records counts as absent: its atoms are not shared
    // and its name is not kept.
    auto const mainEntry = source.locations.find(' ');
    pdbData::RESIDUE::AltLocation const* main =
        mainEntry != source.locations.end() && HasAtomRecords(mainEntry->second) ? &mainEntry->second : nullptr;
    inputName[0] = '\0';
    if (main != nullptr) std::memcpy(inputName, main->resName, sizeof inputName);

    // With the blank location alone there is one conformation: it reads all the atoms, then hands
    // its backbone to the residue and keeps the others.
    if (main != nullptr && source.locations.size() == 1) {
        ResidueRotamer& conformation = *rotamers[' '].New();
        std::uint16_t const placed = conformation.Init(*main, this, filter);
        bool backboneCopied = false;
        for (auto const& [name, atom] : conformation.atomMap) {
            if (!name.isAnyOfBackbone()) continue;
            atomMap[name] = atom;
            backboneCopied = true;
        }
        if (!atomMap.empty()) {
            // Erasing waits until the copying loop is over, because it would invalidate that
            // loop's iterator. The conformation must then resolve its pointers again, as they
            // still refer to erased atoms; the names are now found in the residue.
            for (auto const& entry : atomMap) conformation.atomMap.erase(entry.first);
            conformation.OnAtomsChange();
            if (backboneCopied) ResidueAtomsContainer::OnAtomsChange();
        }
        if (conformation.type.Code == ResidueType::Unknown) {
            orv::TextStream warning;
            warning << "\n'" << main->resName << "' is unknown residue type (residue " << pdbPos
                    << " alternate location '" << main->altLoc << "')\n";
            PrintInputWarning(warning.str());
        }
        return placed;
    }

    ResidueRotamer::WCData mainBackbone, mainSideChain;
    if (main != nullptr) {
        ResidueRotamer shared;
        // Without an owner, look-ups stay within this temporary, whose atoms are then copied into
        // the residue as the shared ones. This comes before the other locations are read, since
        // those check their atoms against the residue's map.
        shared.Init(*main, nullptr, filter);
        for (auto const& [name, atom] : shared.atomMap) atomMap.try_emplace(name, atom);
        mainBackbone = shared.bbWeights;
        mainSideChain = shared.scWeights;
        ResidueAtomsContainer::OnAtomsChange();
    }
    std::size_t placed = atomMap.size();
    for (auto const& [character, location] : source.locations) {
        if (&location == main || !HasAtomRecords(location)) continue;
        orv::rc_ptr<ResidueRotamer>& holder = rotamers[character];
        ResidueRotamer& conformation = holder.get() != nullptr ? *holder : *holder.New();
        placed += conformation.Init(location, this, filter);
        // The shared atoms' weights count for each conformation: three weighted backbone atoms in
        // the blank location and one here make the four that a backbone weight needs.
        conformation.bbWeights += mainBackbone;
        conformation.scWeights += mainSideChain;
    }
    return static_cast<std::uint16_t>(placed);
}

ResidueType Residue::SharedType() const {
    if (rotamers.empty()) return ResidueType();
    ResidueType const first = rotamers.begin()->second->type;
    for (auto const& entry : rotamers)
        if (entry.second->type.Code != first.Code) return ResidueType();
    return first;
}

ResidueRotamer* Residue::CreateRotamer(char altLoc, ResidueType type) {
    // An existing conformation is returned as it is, and the type asked for is then ignored.
    if (orv::rc_ptr<ResidueRotamer>* existing = rotamers.resolve(altLoc)) return existing->get();
    ResidueRotamer* conformation = rotamers[altLoc].New();
    conformation->Init(altLoc, type, this);
    ResidueAtomsContainer::OnAtomsChange();
    return conformation;
}

void Residue::Move(orv::Math::SpatialMovement3D const& movement) {
    for (auto& entry : atomMap) entry.second.Move(movement);
    for (auto& entry : rotamers)
        for (auto& atom : entry.second->atomMap) atom.second.Move(movement);
}

bool Residue::ConvertToPDB(AtomMap::const_iterator atom, pdbData::ATOM* record) const {
    // The first conformation fills the record, supplying the residue name and finding the atom
    // through its owner; without a conformation the residue's atoms are not written.
    if (rotamers.empty()) return false;
    if (!rotamers.begin()->second->ConvertToPDB(atom, record)) return false;
    if (rotamers.size() > 1) {
        record->altLoc = ' ';
        // Without a type common to all conformations the residue's own atoms keep the
        // name they were read with, or the first conformation's.
        ResidueType const shared = SharedType();
        if (shared.Code != ResidueType::Unknown) {
            std::memcpy(record->resName, shared.Name(), sizeof record->resName);
        } else if (inputName[0] != '\0') {
            std::memcpy(record->resName, inputName, sizeof record->resName);
        }
    }
    return true;
}

void ConvertAtomsToPDB(ResidueAtomsContainer::AtomMap const& atoms, IAtomToPDBConverter const& converter,
                       pdbData& pdb, ICustomAtomsFilter const* filter) {
    static AtomId const bb_id[] = {AtomId::N, AtomId::CA, AtomId::C, AtomId::O, AtomId::H};
    pdbData::ATOM record;
    auto const convert = [&](ResidueAtomsContainer::AtomMap::const_iterator entry) {
        if (filter != nullptr && !filter->AtomIsEligable(entry->first, &entry->second)) return;
        if (!converter.ConvertToPDB(entry, &record)) return;
        std::size_t const already = pdb.records.size();
        // Serials continue from the records already present. The 100000th record meets the count
        // of 99999, and testing for equality keeps later ones from repeating the warning.
        record.serial = static_cast<std::int32_t>(already + 1);
        if (already == 99999) {
            orv::Color::Scope const colour(orv::kWarningColor);
            orv::get_printf_ptr()("\nWarning! : PDB atom serial number exceeded 99999 and will be saved incorrectly\n");
        }
        pdb.AddATOM(record);
    };
    for (AtomId const& name : bb_id) {
        auto const entry = atoms.find(name);
        if (entry != atoms.end()) convert(entry);
    }
    for (auto entry = atoms.begin(); entry != atoms.end(); ++entry) {
        if (std::find(std::begin(bb_id), std::end(bb_id), entry->first) == std::end(bb_id)) convert(entry);
    }
}

void ConvertResidueToPDB(Residue const& residue, pdbData& pdb, ICustomAtomsFilter const* filter) {
    ConvertAtomsToPDB(residue.atomMap, residue, pdb, filter);
    for (auto const& entry : residue.rotamers) ConvertAtomsToPDB(entry.second->atomMap, *entry.second, pdb, filter);
}

bool PeptideBondPossible(orv::Math::Vector3D const*, orv::Math::Vector3D const& c, orv::Math::Vector3D const& n,
                         orv::Math::Vector3D const*) {
    orv::Math::Vector3D const d = c - n;
    // The limits are squared distances, both included: 1.33 A gives about 1.77 and bonds, 1.6 A
    // gives 2.56 and does not.
    auto const squared = static_cast<float>(Dot(d, d));
    return squared >= 1.0f && squared <= 2.25f;
}

namespace {

bool Bonds(BackboneCore const& first, BackboneCore const& second) {
    if (first.C == nullptr || second.N == nullptr) return false;
    try {
        return PeptideBondPossible(first.CA != nullptr ? &first.CA->position : nullptr, first.C->position,
                                   second.N->position, second.CA != nullptr ? &second.CA->position : nullptr);
    } catch (char const*) {
        return false;
    }
}

}  // namespace

bool Residue::CanPrecede(Residue const* other) const {
    if (other == nullptr) return false;
    // Tries the pairings of backbones and stops at the first that bonds, so two conformations
    // against three take at most six tests.
    return AnyBondingBackbone(*this, [&](BackboneCore const& mine) {
        return AnyBondingBackbone(*other, [&](BackboneCore const& theirs) { return Bonds(mine, theirs); });
    });
}

bool Residue::CanFollow(Residue const* other) const {
    return other != nullptr && other->CanPrecede(this);
}

}  // namespace Chemistry
