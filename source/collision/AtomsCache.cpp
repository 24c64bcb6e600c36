/*
 * Keeps atoms in a multimap by name and the sets of them as lists of pointers to its entries,
 * reached by slot number. CacheAtoms turns an atom map into a set through add_atom and add_cache,
 * and the Generate methods combine registered sets and register the result. The set algorithms,
 * the comparison in add_cache and the search in ReadAtoms rely on one rank order, so whatever
 * fills a slot must supply its members sorted. Entries are not erased while the cache lives, and
 * multimap nodes stay put, which keeps the pointers in the sets valid.
 */
#include "AtomsCache.h"

#include "AtomDOPs.h"
#include "CmnDef.h"

#include <algorithm>
#include <vector>

using Chemistry::Atom;
using Chemistry::AtomId;
using orv::kDOPs::kAtomDOPsUnit;

namespace {

using Member = kDOPsAtomCache::Member;

// Two entries of one cache tie only when they are the same entry, since each has its own sequence,
// so the set algorithms can take equal rank for identity.
bool ByRank(Member a, Member b) { return a->precedes(*b); }

// Scratch room for set operations, inline up to N members.
template <unsigned N>
using Scratch = orv::Memory::SmartContainer<orv::Memory::Allocator<Member, false, false>, N>;

// The smallest record of one cached atom: name, shape and the shortest atom record.
constexpr std::size_t kMinEntryBytes = 4 + 96 + 32;

}  // namespace

// This is a member's destructor, so it also runs when a cache constructor raises halfway, where
// the cache's own destructor would not; the atoms cloned or read so far are then released.
kDOPsAtomCache::OwnedAtoms::~OwnedAtoms() {
    for (auto& entry : entries) delete entry.second.payload;
}

kDOPsAtomCache::kDOPsAtomCache(std::uint8_t slot_count)
    : slotCount_(slot_count) {}

kDOPsAtomCache::kDOPsAtomCache(kDOPsAtomCache const& other)
    : slotCount_(other.slotCount_), nextSequence_(other.nextSequence_) {
    // Members are addresses inside the other cache's map, so its sets cannot be copied as they
    // stand; this table leads from each old entry to the entry of its clone.
    std::unordered_map<Member, Member> copies;
    for (auto const& entry : other.atoms_.entries)
        copies[&entry.second] = Insert(entry.second, std::unique_ptr<Atom>(entry.second.payload->Clone()));
    for (std::uint16_t s = 1; s < slotCount_; ++s) {
        AtomsSet const& source = other.GetSet(static_cast<std::uint8_t>(s));
        if (source.isEmpty()) continue;
        AtomsSet& target = NewSlot(s);
        target.reset_capacity(static_cast<std::uint32_t>(source.size()), nullptr);
        for (Member member : source) target.push_back(copies.at(member));
        std::sort(target.begin(), target.end(), ByRank);
    }
}

kDOPsAtomCache::kDOPsAtomCache(orv::deserlztn_stream& ds) {
    ds >> slotCount_;
    // Slot indices are single bytes, and every slot after slot 0 stores at least its count.
    ORV_ASSERT(slotCount_ <= 255 && (slotCount_ == 0 || std::size_t{slotCount_} - 1 <= ds.remaining() / 4),
               kAtomDOPsUnit, "Inconsistency in the deserialization stream");
    ORV_EXPECT_TAG(ds, "kDOPsAtomCache", kAtomDOPsUnit);

    std::uint32_t kdops_size = 0;
    ds >> kdops_size;
    // Bounds the count before memory is reserved for it: an entry takes at least 4 + 96 + 32 = 132
    // bytes, so with 1320 bytes left a count of 11 is refused.
    ORV_ASSERT(kdops_size <= ds.remaining() / kMinEntryBytes, kAtomDOPsUnit,
               "Inconsistency in the deserialization stream");
    std::vector<Member> by_ordinal;
    by_ordinal.reserve(kdops_size);
    for (std::uint32_t ordinal = 0; ordinal < kdops_size; ++ordinal) {
        char text[5] = {};
        ds.read(text, 4);
        // Names are stored as the atom maps hold them: well-formed and justified, of
        // printable characters.
        AtomId const name = AtomId::Raw(text);
        AtomId justified = name;
        bool const printable = std::all_of(text, text + 4, [](char c) { return c >= ' ' && c <= '~'; });
        if (!printable || !justified.MakeNice(true) || !(justified == name))
            orv::deserlztn_stream::RaiseInvalid("cached atom name", "is not a justified atom name");
        CachedAtomShape shape;
        ds >> static_cast<orv::kDOPs::AtomShapeRecord&>(shape);
        // The atom just read belongs to this code, so it gets an owner before anything else can
        // raise.
        std::unique_ptr<Atom> atom(shape.payload);
        shape.name = name;
        // The record lists atoms of one name in their old sequence order, so the position can
        // replace the sequence: 3 and 7 may come back as 0 and 1 and still rank alike.
        shape.sequence = ordinal;
        by_ordinal.push_back(Insert(shape, std::move(atom)));
    }
    nextSequence_ = kdops_size;

    ORV_EXPECT_TAG(ds, "kDOPsAtomCache_2", kAtomDOPsUnit);
    for (std::uint16_t s = 1; s < slotCount_; ++s) {
        std::uint32_t k = 0;
        ds >> k;
        if (k == 0) continue;
        ORV_ASSERT(k <= ds.remaining() / 4, kAtomDOPsUnit, "Inconsistency in the deserialization stream");
        AtomsSet& set = NewSlot(s);
        set.reset_capacity(k, nullptr);
        for (std::uint32_t j = 0; j < k; ++j) {
            std::uint32_t index = 0;
            ds >> index;
            ORV_ASSERT(index < kdops_size, kAtomDOPsUnit, "Integrity fault in the deserializatoin stream");
            set.push_back(by_ordinal[index]);
        }
        // The indices may arrive in any order, but the searches and set algorithms need rank
        // order.
        std::sort(set.begin(), set.end(), ByRank);
    }
}

kDOPsAtomCache::AtomsSet const& kDOPsAtomCache::GetSet(std::uint8_t slot) const {
    static AtomsSet const empty;
    return slot < slots_.size() && slots_[slot] ? *slots_[slot] : empty;
}

// Replaces whatever the slot held, so it is called only for slots without members. Growing the
// vector moves the owning pointers and not the sets, so references to other registered sets stay
// valid.
kDOPsAtomCache::AtomsSet& kDOPsAtomCache::NewSlot(std::uint16_t slot) {
    if (slot >= slots_.size()) slots_.resize(slot + 1u);
    slots_[slot] = std::make_unique<AtomsSet>();
    return *slots_[slot];
}

kDOPsAtomCache::Member kDOPsAtomCache::Insert(CachedAtomShape const& shape, std::unique_ptr<Atom> atom) {
    auto const entry = atoms_.entries.emplace(shape.name, shape);
    // Ownership passes only after the entry exists: if emplace throws, the unique_ptr still
    // deletes the atom. The assignment also overwrites the payload copied from the shape, which in
    // the copy constructor is the other cache's atom.
    entry->second.payload = atom.release();
    return &entry->second;
}

kDOPsAtomCache::Member kDOPsAtomCache::add_atom(AtomId const& name, Atom const& atom) {
    // A cached atom stands for the given one only with its very type: hydrogens and
    // oxygens compare by place and directions alone, and a chain end's capping changes its
    // O's charge in place.
    auto const [first, last] = atoms_.entries.equal_range(name);
    for (auto entry = first; entry != last; ++entry)
        if (entry->second.payload->type == atom.type && entry->second.payload->isEqual(atom, 0.001))
            return &entry->second;

    std::unique_ptr<Atom> clone(atom.Clone());
    CachedAtomShape shape;
    orv::kDOPs::AssignAtomSphere(shape, *clone);
    shape.name = name;
    // The growing sequence matches the multimap, which puts a new entry behind those of the same
    // name, so rank order and listing order agree.
    shape.sequence = nextSequence_++;
    return Insert(shape, std::move(clone));
}

std::uint8_t kDOPsAtomCache::add_cache(Member const* members, std::uint16_t n) {
    if (n == 0) return 0;
    std::uint16_t free_slot = 0;
    for (std::uint16_t s = 1; s < slotCount_; ++s) {
        AtomsSet const& set = GetSet(static_cast<std::uint8_t>(s));
        if (set.isEmpty()) {
            // The search goes on after the first empty slot, because a later slot may already hold
            // this very set.
            if (free_slot == 0) free_slot = s;
        } else if (set.size() == n && std::equal(members, members + n, set.begin())) {
            return static_cast<std::uint8_t>(s);
        }
    }
    ORV_ASSERT(free_slot > 0, kAtomDOPsUnit, "kDOPsAtomCache lacks a free slot to register a new atoms set");
    AtomsSet& set = NewSlot(free_slot);
    set.reset_capacity(n, nullptr);
    for (std::uint16_t i = 0; i < n; ++i) set.push_back(members[i]);
    return static_cast<std::uint8_t>(free_slot);
}

std::uint8_t kDOPsAtomCache::CacheAtoms(AtomMap const& aMap) {
    if (aMap.empty()) return 0;
    std::vector<Member> members;
    members.reserve(aMap.size());
    std::uint16_t count = 0;
    for (auto const& [name, atom] : aMap) {
        members.push_back(add_atom(name, *atom));
        ++count;
    }
    // The count has 16 bits, as add_cache takes it: 65536 atoms would wrap it to 0 and fail here
    // instead of registering a wrong set.
    ORV_ASSERT(count == aMap.size(), kAtomDOPsUnit, "Failed to cache atoms");
    std::sort(members.begin(), members.end(), ByRank);
    return add_cache(members.data(), count);
}

// Works on ranks, so both slots must come from this cache. With members 1, 2, 3 in a and 2 in b
// the result is 1, 3, already in set order for add_cache. If b is empty, the result equals a's set
// and add_cache finds a slot that holds it.
std::uint8_t kDOPsAtomCache::GenerateDifference(std::uint8_t a, std::uint8_t b) {
    if (a == b) return 0;
    AtomsSet const& from = GetSet(a);
    AtomsSet const& without = GetSet(b);
    Scratch<64> rest(static_cast<std::uint32_t>(std::max(from.size(), without.size())), 0);
    Member* const end = std::set_difference(from.begin(), from.end(), without.begin(), without.end(),
                                            rest.begin(), ByRank);
    return add_cache(rest.begin(), static_cast<std::uint16_t>(end - rest.begin()));
}

std::uint8_t kDOPsAtomCache::GenerateIntersection(std::uint8_t const* list, std::uint16_t n) {
    // The list is read before n is looked at, so it must hold at least one slot.
    if (list[0] == 0) return 0;
    if (n == 1) return list[0];
    std::size_t largest = 0;
    for (std::uint16_t i = 0; i < n; ++i) {
        if (list[i] == 0) return 0;
        largest = std::max(largest, GetSet(list[i]).size());
    }
    // The output of set_intersection must not overlap its inputs, so each round writes to next and
    // copies back to common. Sets 1, 2, 3 then 2, 3 then 3 leave 2, 3 after the first round and 3
    // after the second.
    Scratch<256> common(static_cast<std::uint32_t>(largest), 0), next(static_cast<std::uint32_t>(largest), 0);
    AtomsSet const& first = GetSet(list[0]);
    Member* end = std::copy(first.begin(), first.end(), common.begin());
    for (std::uint16_t i = 1; i < n; ++i) {
        AtomsSet const& set = GetSet(list[i]);
        Member* const next_end = std::set_intersection(common.begin(), end, set.begin(), set.end(), next.begin(), ByRank);
        end = std::copy(next.begin(), next_end, common.begin());
        if (end == common.begin()) return 0;
    }
    return add_cache(common.begin(), static_cast<std::uint16_t>(end - common.begin()));
}

// The map gets the cache's own atom pointers, which the cache still deletes, so they must not
// outlive it. Names already in the map that the set lacks are left as they are.
void kDOPsAtomCache::ReadAtoms(std::uint8_t slot, AtomMap& aMap) const {
    AtomsSet const& set = GetSet(slot);
    for (auto const& [name, shape] : atoms_.entries)
        if (std::binary_search(set.begin(), set.end(), &shape, ByRank)) aMap[name] = shape.payload;
}

kDOPsAtomCache::Member* kDOPsAtomCache::get_added(AtomsSet const& old_set, AtomsSet const& new_set, Member* out) {
    return std::set_difference(new_set.begin(), new_set.end(), old_set.begin(), old_set.end(), out, ByRank);
}

kDOPsAtomCache::Member* kDOPsAtomCache::get_removed(AtomsSet const& old_set, AtomsSet const& new_set, Member* out) {
    return std::set_difference(old_set.begin(), old_set.end(), new_set.begin(), new_set.end(), out, ByRank);
}

// The shape is recomputed from the moved atom in place, so entry addresses, names and ranks do not
// change and the sets need no update. Trees already built over these shapes keep their old boxes
// until AtomsManager::UpdateHierarchies refits them.
template <typename Change>
void kDOPsAtomCache::MoveAtoms(Change const& change) {
    for (auto& entry : atoms_.entries) {
        CachedAtomShape& shape = entry.second;
        change(*shape.payload);
        orv::kDOPs::AssignAtomSphere(shape, *shape.payload);
    }
}

void kDOPsAtomCache::Translate(orv::Math::Vector3D const& shift) {
    MoveAtoms([&](Atom& atom) { atom.Translate(shift); });
}

void kDOPsAtomCache::Rotate(orv::Math::Matrix3x3 const& rotation) {
    MoveAtoms([&](Atom& atom) { atom.Rotate(rotation); });
}

void kDOPsAtomCache::Move(orv::Math::SpatialMovement3D const& movement) {
    MoveAtoms([&](Atom& atom) { atom.Move(movement); });
}

// The sequence cannot serve as this number, because it counts insertions over all names: of three
// atoms, the one cached first but last by name has sequence 0 and ordinal 2.
std::unordered_map<Member, std::uint32_t> kDOPsAtomCache::Ordinals() const {
    std::unordered_map<Member, std::uint32_t> ordinals;
    std::uint32_t ordinal = 0;
    for (auto const& entry : atoms_.entries) ordinals[&entry.second] = ordinal++;
    return ordinals;
}

void kDOPsAtomCache::Serialize(orv::serialztn_stream& ss) const {
    ss << slotCount_ << "kDOPsAtomCache" << static_cast<std::uint32_t>(atoms_.entries.size());
    for (auto const& [name, shape] : atoms_.entries) {
        ss.write(name.Text(), 4);
        ss << static_cast<orv::kDOPs::AtomShapeRecord const&>(shape);
    }
    ss << "kDOPsAtomCache_2";
    std::unordered_map<Member, std::uint32_t> const adPos = Ordinals();
    for (std::uint16_t s = 1; s < slotCount_; ++s) {
        AtomsSet const& set = GetSet(static_cast<std::uint8_t>(s));
        // An empty slot still writes its count of 0, so the reader can tell slots by position; a
        // slot count of 4 gives three counts, for slots 1 to 3.
        ss << static_cast<std::uint32_t>(set.size());
        for (Member member : set) {
            auto const pos_iter = adPos.find(member);
            ORV_ASSERT(pos_iter != adPos.end(), kAtomDOPsUnit, "Data integrity fault: missing specific atomDOP");
            ss << pos_iter->second;
        }
    }
}

void kDOPsAtomCache::Print(std::uint8_t slot) const {
    orv::PrintFunction const print = orv::get_printf_ptr();
    print("\n\n================ AtomDOPs ================\n\n");
    std::uint32_t ordinal = 0;
    for (auto const& [name, shape] : atoms_.entries) {
        // Wide enough for nine coordinates of any size.
        char text[4096];
        shape.payload->Write(text);
        print("%-2u: %s %s\n", ordinal++, name.Text(), text);
    }
    print("\n============== CacheGroups ==============\n");
    // These are the numbers printed beside the atoms above, since both follow the entries' order.
    std::unordered_map<Member, std::uint32_t> const ordinals = Ordinals();
    for (std::uint16_t s = 1; s < slotCount_ && GetSet(static_cast<std::uint8_t>(s)).isNotEmpty(); ++s) {
        if (slot != 0 && s != slot) continue;
        print("\n%3u :", static_cast<unsigned>(s));
        for (Member member : GetSet(static_cast<std::uint8_t>(s))) print(" %u", ordinals.at(member));
    }
    print("\n\n======== End of kDOPsAtomCache =========\n\n");
}
