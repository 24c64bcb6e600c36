/*
 * Tracks a current and a previous slot of the cache and mirrors their sets in hierarchies.
 * BeginTransformation switches sets and fills Added and Removed, and FinishTransformation settles
 * on the new set. CollateWith and Deserialize take over a pair of slots instead and go through
 * Rebuild. SetA and SetB swap roles through pCurrent and pPrevious, and the shapes listed belong
 * to the cache, which must outlive their use here.
 */
#include "AtomsManager.h"

#include "AtomDOPs.h"
#include "CmnDef.h"

using orv::kDOPs::kAtomDOPsUnit;
using Member = kDOPsAtomCache::Member;

namespace {

// Serves slot 0 without a cache, so a manager whose aCache is still null can use the empty set.
kDOPsAtomCache::AtomsSet const& EmptySet() {
    static kDOPsAtomCache::AtomsSet const empty;
    return empty;
}

}  // namespace

AtomsManager::AtomsManager(kDOPsAtomCache* cache) : aCache(cache) {}

bool AtomsManager::Fits(std::uint8_t slot) const {
    if (slot == 0) return true;
    if (slot >= aCache->SlotCount()) return false;
    kDOPsAtomCache::SetRange const set = aCache->GetCache(slot);
    return set.end() - set.begin() <= static_cast<std::ptrdiff_t>(kMaxSetSize);
}

kDOPsAtomCache::AtomsSet const* AtomsManager::SetOf(std::uint8_t slot) const {
    return slot == 0 ? &EmptySet() : &aCache->GetSet(slot);
}

void AtomsManager::Refill(Hierarchy& hierarchy, Member const* begin, Member const* end) {
    hierarchy.Clear();
    if (begin != end && hierarchy.shapes.max_size() < kMaxSetSize) hierarchy.shapes.reset_capacity(kMaxSetSize, nullptr);
    for (Member const* member = begin; member != end; ++member) hierarchy.AddShape(*member);
}

void AtomsManager::RefillDifference(Hierarchy& to, std::uint8_t a, std::uint8_t b) {
    // The array has no bounds check of its own: at most all members of slot a are written, so a
    // must have passed Fits.
    Member difference[kMaxSetSize];
    Member const* const end = kDOPsAtomCache::get_removed(*SetOf(a), *SetOf(b), difference);
    Refill(to, difference, end);
}

void AtomsManager::BeginTransformation(std::uint8_t k) {
    ORV_ASSERT(Fits(k), kAtomDOPsUnit, "Atoms set " << unsigned{k} << " is not a set AtomsManager can hold");
    pPrevious = pCurrent;
    prevHash = curHash;
    if (k == curHash) {
        Added.Clear();
        Removed.Clear();
        return;
    }
    // The hierarchy that is not the old current one is reused. If SetA holds slot 2, switching to
    // 5 keeps SetA as previous and refills SetB.
    pCurrent = pPrevious == &SetA ? &SetB : &SetA;
    // curHash still names the old slot here, so it is updated last.
    RefillDifference(Removed, curHash, k);
    RefillDifference(Added, k, curHash);
    kDOPsAtomCache::AtomsSet const& set = *SetOf(k);
    Refill(*pCurrent, set.begin(), set.end());
    curHash = k;
}

void AtomsManager::FinishTransformation() {
    Added.Clear();
    Removed.Clear();
    // Both pointers now share one hierarchy; the other keeps its old list until a later switch
    // refills it.
    pPrevious = pCurrent;
    prevHash = curHash;
}

void AtomsManager::Rebuild(std::uint8_t p, std::uint8_t c) {
    prevHash = p;
    curHash = c;
    kDOPsAtomCache::AtomsSet const& previous = *SetOf(p);
    kDOPsAtomCache::AtomsSet const& current = *SetOf(c);
    Refill(*pPrevious, previous.begin(), previous.end());
    Refill(*pCurrent, current.begin(), current.end());
    if (p == c) {
        Added.Clear();
        Removed.Clear();
        return;
    }
    RefillDifference(Removed, p, c);
    RefillDifference(Added, c, p);
}

// Only slot numbers cross over, so both caches must number their sets alike, as a copied cache
// does.
void AtomsManager::CollateWith(AtomsManager const& other) {
    ORV_ASSERT(Fits(other.prevHash) && Fits(other.curHash), kAtomDOPsUnit,
               "Atoms sets " << unsigned{other.prevHash} << " -> " << unsigned{other.curHash}
                             << " are not sets AtomsManager can hold");
    Rebuild(other.prevHash, other.curHash);
}

void AtomsManager::UpdateHierarchies() {
    // A tree not built yet needs no refit, as GetBVHRoot bounds the shapes where they then stand.
    for (Hierarchy* hierarchy : {&SetA, &SetB, &Added, &Removed})
        if (hierarchy->root != nullptr) hierarchy->root->UpdateBounds();
}

void AtomsManager::Serialize(orv::serialztn_stream& ss) const { ss << prevHash << curHash; }

void AtomsManager::Deserialize(orv::deserlztn_stream& ds) {
    ORV_ASSERT_AS(this->aCache != 0, "this->aCache != 0", kAtomDOPsUnit,
                  "Pointer to kDOPsAtomCache must be initializes before deserialization");
    // Read into locals first, so that slots the cache cannot serve are refused before the manager
    // changes. The cache's sets must be loaded by then.
    std::uint8_t p = 0;
    std::uint8_t c = 0;
    ds >> p >> c;
    ORV_ASSERT(Fits(p) && Fits(c), kAtomDOPsUnit, "Inconsistency in the deserialization stream");
    Rebuild(p, c);
}

void AtomsManager::Print() const {
    orv::get_printf_ptr()("\nAtomsManager's hashes: %u -> %u\n", unsigned{prevHash}, unsigned{curHash});
}
