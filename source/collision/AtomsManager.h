// The view of one residue or rotamer on its residue's atom cache: which registered atom
// set it uses now and which it used before, with hierarchies over the previous and the
// current set and over the atoms the last switch added and removed, so that energies can
// be updated by difference.
#pragma once

#include "AtomsCache.h"
#include "Serialization.h"
#include "SmartHierarchy.h"

#include <cstdint>

class AtomsManager : public orv::ISerializable, public orv::IDeserializable {
public:
    // Every rotamer has a manager of four hierarchies, most of them empty for good, so
    // they keep nothing inline: their shape lists take heap room at the first set with
    // atoms, and their tree nodes when a tree is built.
    using Hierarchy = orv::kDOPs::SmartHierarchy<orv::kDOPs::Geometry::Tetrahedral, 0, 0>;
    // The most atoms a set may have: a hierarchy's shape list has room for this many.
    static constexpr unsigned kMaxSetSize = 10;

    // Settled on the empty set (slot 0); the cache may be set later, before first use.
    explicit AtomsManager(kDOPsAtomCache* cache);
    AtomsManager(AtomsManager const&) = delete;
    AtomsManager& operator=(AtomsManager const&) = delete;

    std::uint8_t Hash() const { return curHash; }

    // Switches to the set of slot k: the old current set becomes the previous one, and
    // Added and Removed receive the difference.
    void BeginTransformation(std::uint8_t k);
    // Makes the current set the previous one and empties Added and Removed.
    void FinishTransformation();
    // Takes over the other manager's two sets and rebuilds the hierarchies from this
    // manager's own cache.
    void CollateWith(AtomsManager const& other);
    // Refits the built trees after the cache's atoms moved.
    void UpdateHierarchies();

    // The previous and the current slot, one byte each.
    void Serialize(orv::serialztn_stream& ss) const override;
    void Deserialize(orv::deserlztn_stream& ds) override;

    void Print() const;

    kDOPsAtomCache* aCache;
    Hierarchy Added{0};
    Hierarchy Removed{0};
    Hierarchy SetA{0};
    Hierarchy SetB{0};
    Hierarchy* pPrevious = &SetA;
    Hierarchy* pCurrent = &SetB;
    std::uint8_t curHash = 0;
    std::uint8_t prevHash = 0;

private:
    // Whether the slot lies in the cache and its set fits the hierarchies.
    bool Fits(std::uint8_t slot) const;
    kDOPsAtomCache::AtomsSet const* SetOf(std::uint8_t slot) const;
    // Rebuilds every hierarchy for the previous slot p and the current slot c.
    void Rebuild(std::uint8_t p, std::uint8_t c);
    // Empties the hierarchy and lists the given members.
    static void Refill(Hierarchy& hierarchy, kDOPsAtomCache::Member const* begin, kDOPsAtomCache::Member const* end);
    // Fills `to` with the members of slot a that are not in slot b.
    void RefillDifference(Hierarchy& to, std::uint8_t a, std::uint8_t b);
};
