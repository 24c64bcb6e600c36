// The per-residue atom cache: every distinct atom of a residue's family of rotamers is
// stored once with its k-DOP shape, and the atom sets the family uses are registered in
// numbered slots, so that sets are compared, combined and saved as small numbers while
// the atoms are moved, bounded and serialized once.
#pragma once

#include "AtomID.h"
#include "AtomShape.h"
#include "Atoms.h"
#include "FastMatrix.h"
#include "LinearContainers.h"
#include "ResolvableMap.h"
#include "Serialization.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

// A cached atom's shape with the atom's name. Sets order their members by name, then by
// `sequence`, the order in which atoms of that name entered the cache. This is the order
// of the cache's own listing, so it is the same in every run and survives copies and
// records.
struct CachedAtomShape : orv::kDOPs::AtomShapeRecord {
    Chemistry::AtomId name;
    std::uint32_t sequence;

    bool precedes(CachedAtomShape const& other) const {
        return name < other.name || (name == other.name && sequence < other.sequence);
    }
};

class kDOPsAtomCache final : public orv::ISerializable {
public:
    using AtomMap = orv::ResolvableMap<Chemistry::AtomId, Chemistry::Atom*>;
    using Member = CachedAtomShape const*;
    using AtomsSet = orv::Memory::DynamicContainer<orv::Memory::Allocator<Member, false, false>>;
    using SetRange = orv::Memory::PointersRange<Member>;

    // Empty slots; slot 0 is never used and stands for the empty set.
    explicit kDOPsAtomCache(std::uint8_t slot_count);
    // An independent copy: its own atoms, the same entries, slots and slot indices.
    kDOPsAtomCache(kDOPsAtomCache const& other);
    // Reads a record written by Serialize; a malformed record raises and leaves nothing.
    explicit kDOPsAtomCache(orv::deserlztn_stream& ds);
    kDOPsAtomCache& operator=(kDOPsAtomCache const&) = delete;
    ~kDOPsAtomCache() = default;

    // The cached entry of an equal atom of that name (same object, or same type within
    // 0.001), caching a copy of the atom first when there is none.
    Member add_atom(Chemistry::AtomId const& name, Chemistry::Atom const& atom);

    // The slot of the set of n members given in set order, registering it in the first
    // empty slot when no slot holds it. No set to register (n = 0) gives slot 0.
    std::uint8_t add_cache(Member const* members, std::uint16_t n);

    // Caches every atom of the map and returns the slot of their set (0 for an empty map).
    std::uint8_t CacheAtoms(AtomMap const& aMap);

    // The slot of the members of a that are not in b; 0 when none are.
    std::uint8_t GenerateDifference(std::uint8_t a, std::uint8_t b);
    // The slot of the members common to the n listed slots; 0 when none are or a slot is 0.
    std::uint8_t GenerateIntersection(std::uint8_t const* list, std::uint16_t n);

    // Puts the atoms of the slot's set into the map under their names.
    void ReadAtoms(std::uint8_t slot, AtomMap& aMap) const;

    SetRange GetCache(std::uint8_t slot) const { return {GetSet(slot).begin(), GetSet(slot).end()}; }
    // The set of the slot; an empty set for slot 0 and for slots not registered yet.
    AtomsSet const& GetSet(std::uint8_t slot) const;
    std::uint16_t SlotCount() const { return slotCount_; }
    std::size_t AtomCount() const { return atoms_.entries.size(); }

    // Members of the new set missing from the old one, and the reverse, in set order;
    // out needs room for every member of the set drawn from. Return the end written.
    static Member* get_added(AtomsSet const& old_set, AtomsSet const& new_set, Member* out);
    static Member* get_removed(AtomsSet const& old_set, AtomsSet const& new_set, Member* out);

    // Move every cached atom and recompute its shape; the sets stay.
    void Translate(orv::Math::Vector3D const& shift);
    void Rotate(orv::Math::Matrix3x3 const& rotation);
    void Move(orv::Math::SpatialMovement3D const& movement);

    void Serialize(orv::serialztn_stream& ss) const override;

    // Debug listing through the console print function: the atoms, then the sets; slot 0
    // lists every registered set, another slot only that one.
    void Print(std::uint8_t slot = 0) const;

private:
    using Entries = std::multimap<Chemistry::AtomId, CachedAtomShape>;

    // The entries own their atoms.
    struct OwnedAtoms {
        Entries entries;
        OwnedAtoms() = default;
        OwnedAtoms(OwnedAtoms const&) = delete;
        OwnedAtoms& operator=(OwnedAtoms const&) = delete;
        ~OwnedAtoms();
    };

    Member Insert(CachedAtomShape const& shape, std::unique_ptr<Chemistry::Atom> atom);
    // The empty set of a slot below slotCount_, made on first use.
    AtomsSet& NewSlot(std::uint16_t slot);
    // The position of every entry in the listing.
    std::unordered_map<Member, std::uint32_t> Ordinals() const;
    template <typename Change>
    void MoveAtoms(Change const& change);

    std::uint16_t slotCount_;
    // Sets are made as slots get registered: most residues use only a few of their slots.
    std::vector<std::unique_ptr<AtomsSet>> slots_;
    OwnedAtoms atoms_;
    std::uint32_t nextSequence_ = 0;
};
