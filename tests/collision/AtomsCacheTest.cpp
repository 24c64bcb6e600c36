/*
 * Exercises kDOPsAtomCache, which keeps copies of atoms with their sphere shapes as shared entries
 * and groups them into numbered sets, slot 0 standing for the empty set. A test builds a map of
 * atoms with MapOf, whose originals stay in an AtomStore, hands it to CacheAtoms and uses the
 * returned slot to read the set back through MembersOf or NamesOf. Later tests move the atoms,
 * write the cache to bytes and read it back, also after damaging chosen bytes. Slot numbers follow
 * the order of registration, so calls inside a test cannot be reordered freely.
 */
#include "AtomsCache.h"
#include "AtomsTestFixture.h"

#include "../orv/CaughtErrorText.h"
#include "../orv/ConsoleCapture.h"
#include "../orv/SerializedImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace collision_test;
using Member = kDOPsAtomCache::Member;

// Copies the set's entry pointers, not the entries, so a list taken before a move shows the moved
// shapes afterwards.
std::vector<Member> MembersOf(kDOPsAtomCache const& cache, std::uint8_t slot) {
    kDOPsAtomCache::SetRange const range = cache.GetCache(slot);
    return {range.begin(), range.end()};
}

// The names of a set's members in set order.
std::vector<std::string> NamesOf(kDOPsAtomCache const& cache, std::uint8_t slot) {
    std::vector<std::string> names;
    for (Member member : MembersOf(cache, slot)) names.push_back(member->name.Text());
    return names;
}

// The comparison is exact: the bounds must come from projecting the atom's centre and then
// subtracting or adding the radius. After a move, shapes computed anew from the moved atom pass,
// while old bounds shifted by a projected offset could differ in the last bits.
void ExpectSphereOf(orv::kDOPs::Shape const& shape, Atom const& atom) {
    double p[4];
    orv::kDOPs::Geometry::Tetrahedral::project_in(atom.position, p);
    double const r = atom.InteractionRadius();
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(shape.center[i], p[i]);
        EXPECT_EQ(shape.min[i], p[i] - r);
        EXPECT_EQ(shape.max[i], p[i] + r);
    }
}

// An atom without an interaction radius.
class PointAtom : public Atom {
public:
    using Atom::Atom;
    Atom* Clone() const override { return new PointAtom(*this); }
    double InteractionRadius() const override { return 0.0; }
};

TEST(AtomCache, EqualAtomsShareOneEntryAndOneSlot) {
    AtomStore store;
    kDOPsAtomCache cache(64);
    std::vector<AtomId> const backbone = {AtomId::N, AtomId::CA, AtomId::C, AtomId::O};
    kDOPsAtomCache::AtomMap const first = MapOf(store, backbone);
    std::uint8_t const slot = cache.CacheAtoms(first);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(cache.AtomCount(), 4u);

    // The cache keeps copies with their sphere shapes.
    for (Member member : MembersOf(cache, slot)) {
        EXPECT_NE(member->payload, first.at(AtomId::N));
        ExpectSphereOf(*member, *member->payload);
    }

    // The same atoms again, within 0.001: same slot, nothing new.
    EXPECT_EQ(cache.CacheAtoms(MapOf(store, backbone, {0.0004, 0, -0.0004})), slot);
    EXPECT_EQ(cache.AtomCount(), 4u);

    // One atom 0.01 away is a second entry under its name, and the set a new one.
    kDOPsAtomCache::AtomMap moved = MapOf(store, backbone);
    // The shift of 0.01 is ten times the 0.001 within which atoms count as equal. N, CA and C are
    // found again and O alone is added, which takes the count from 4 to 5.
    moved[AtomId::O] = store.Make(Chemistry::ElementInfo::O, ResiduePositions().at(AtomId::O) + Vector3D{0.01, 0, 0});
    EXPECT_EQ(cache.CacheAtoms(moved), 2);
    EXPECT_EQ(cache.AtomCount(), 5u);

    // A hydrogen stays a hydrogen; an atom of another kind is not equal to it.
    kDOPsAtomCache::AtomMap hydrogen;
    hydrogen[AtomId::H] = store.Hydrogen({1, 1, 1}, {0, 0, 1});
    std::uint8_t const h_slot = cache.CacheAtoms(hydrogen);
    ASSERT_NE(MembersOf(cache, h_slot)[0]->payload->AsHydrogen(), nullptr);
    // Name, element and position are those of the hydrogen before, but this is a plain Atom, so
    // comparing entries must also look at the kind of atom.
    hydrogen[AtomId::H] = store.Make(Chemistry::ElementInfo::H, {1, 1, 1});
    EXPECT_NE(cache.CacheAtoms(hydrogen), h_slot);

    EXPECT_EQ(cache.CacheAtoms({}), 0);

    // An atom without interaction radius gets the point shape of its centre.
    PointAtom const point(TypeOf(Chemistry::ElementInfo::C), {1, 2, 3});
    Member const shape = cache.add_atom(AtomId::CG, point);
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(shape->min[i], shape->center[i]);
        EXPECT_EQ(shape->max[i], shape->center[i]);
    }
}

TEST(AtomCache, SetsAreOrderedByNameThenArrival) {
    AtomStore store;
    kDOPsAtomCache cache(8);
    // Atoms enter in an order unrelated to their names or addresses.
    cache.CacheAtoms(MapOf(store, {AtomId::CB, AtomId::O}));
    // CB and O already have entries while N and CA are new, so arrival order would put N behind O.
    // Here the third character decides first, since the fourth is blank throughout: the blank of N
    // and O sorts before A, and A before B. N and O tie there, and the second character puts N
    // first.
    std::uint8_t const slot = cache.CacheAtoms(MapOf(store, {AtomId::N, AtomId::CA, AtomId::CB, AtomId::O}));
    std::vector<Member> const members = MembersOf(cache, slot);
    ASSERT_EQ(members.size(), 4u);
    // Names compare as words whose last character weighs most.
    EXPECT_EQ(NamesOf(cache, slot), (std::vector<std::string>{" N  ", " O  ", " CA ", " CB "}));
}

TEST(AtomCache, SetOperations) {
    AtomStore store;
    kDOPsAtomCache cache(16);
    std::uint8_t const full = cache.CacheAtoms(MapOf(store, {AtomId::N, AtomId::CA, AtomId::C, AtomId::O, AtomId::CB}));
    std::uint8_t const other = cache.CacheAtoms(MapOf(store, {AtomId::N, AtomId::CA, AtomId::C, AtomId::O, AtomId::OXT}));
    std::uint8_t const far = cache.CacheAtoms(MapOf(store, {AtomId::CZ, AtomId::NE}));
    ASSERT_EQ(far, 3);

    std::uint8_t const pair[] = {full, other};
    std::uint8_t const common = cache.GenerateIntersection(pair, 2);
    EXPECT_EQ(common, 4);
    EXPECT_EQ(NamesOf(cache, common), (std::vector<std::string>{" C  ", " N  ", " O  ", " CA "}));
    EXPECT_EQ(cache.GenerateIntersection(pair, 2), common);  // found again, not registered twice

    // Taking slot 4 from slot 1 leaves CB, which is a new set and becomes slot 5.
    std::uint8_t const side = cache.GenerateDifference(full, common);
    EXPECT_EQ(NamesOf(cache, side), (std::vector<std::string>{" CB "}));

    struct Case {
        char const* what;
        std::uint8_t result;
        std::uint8_t expected;
    };
    std::uint8_t const with_zero[] = {full, 0, other};
    std::uint8_t const zero_first[] = {0, full};
    std::uint8_t const disjoint[] = {full, far};
    std::uint8_t const three[] = {full, other, common};
    // The calls run while this list is built, in the order written. Each result is either 0 or a
    // set that already has a slot, so none of them may take a new one. A 0 among the inputs makes
    // an intersection empty, wherever it stands.
    std::vector<Case> const cases = {
        {"intersection with a listed 0", cache.GenerateIntersection(with_zero, 3), 0},
        {"intersection starting with 0", cache.GenerateIntersection(zero_first, 2), 0},
        {"intersection of one slot", cache.GenerateIntersection(pair, 1), full},
        {"intersection of three", cache.GenerateIntersection(three, 3), common},
        {"empty intersection", cache.GenerateIntersection(disjoint, 2), 0},
        {"difference with itself", cache.GenerateDifference(full, full), 0},
        {"difference with slot 0", cache.GenerateDifference(full, 0), full},
        {"difference of slot 0", cache.GenerateDifference(0, full), 0},
        {"empty difference", cache.GenerateDifference(common, full), 0},
    };
    for (Case const& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
    // Empty results registered nothing: the next free slot is still the sixth.
    EXPECT_TRUE(MembersOf(cache, 6).empty());
    EXPECT_EQ(MembersOf(cache, 5).size(), 1u);

    // Added and removed members of two sets.
    Member out[8];
    // The result goes into the caller's array and the return value points just past the last
    // member written. The array needs room for the whole difference; 8 covers these sets of 5.
    Member* end = kDOPsAtomCache::get_added(cache.GetSet(full), cache.GetSet(other), out);
    ASSERT_EQ(end - out, 1);
    EXPECT_EQ(out[0]->payload->position, ResiduePositions().at(AtomId::OXT));
    end = kDOPsAtomCache::get_removed(cache.GetSet(full), cache.GetSet(other), out);
    ASSERT_EQ(end - out, 1);
    EXPECT_EQ(out[0]->payload->position, ResiduePositions().at(AtomId::CB));

    // ReadAtoms replaces what the map holds under the set's names.
    kDOPsAtomCache::AtomMap map = MapOf(store, {AtomId::CA, AtomId::CZ});
    // The map starts with CA and CZ. Slot 4 brings C, N, O and CA: three names are new and CA is
    // replaced, which makes 2 + 3 = 5, while CZ keeps the test's own atom.
    Atom* const kept = map.at(AtomId::CZ);
    cache.ReadAtoms(common, map);
    EXPECT_EQ(map.size(), 5u);
    // The map receives the address of the cache's own atom, at index 3 because CA sorts last in
    // the set. Such a map must not be used after the cache is gone.
    EXPECT_EQ(map.at(AtomId::CA), MembersOf(cache, common)[3]->payload);
    EXPECT_EQ(map.at(AtomId::CZ), kept);
}

TEST(AtomCache, RunsOutOfSlots) {
    AtomStore store;
    kDOPsAtomCache cache(64);
    std::vector<std::uint8_t> slots;
    // Of 64 slots, 0 stands for the empty set, which leaves 63 for the loop. Steps of 0.1 along x
    // are far above the 0.001 tolerance, so each pass makes a new atom and a new set.
    for (unsigned i = 0; i < 63; ++i)
        slots.push_back(cache.CacheAtoms(MapOf(store, {AtomId::CA}, {0.1 * i, 0, 0})));
    EXPECT_EQ(slots.front(), 1);
    EXPECT_EQ(slots.back(), 63);
    std::string const text = CaughtErrorText([&] { cache.CacheAtoms(MapOf(store, {AtomId::CA}, {-1, 0, 0})); });
    // rfind with start 0 tests for a prefix, and the expected text stops before the line number,
    // which may change.
    EXPECT_EQ(text.rfind("\n\nError: kDOPsAtomCache lacks a free slot to register a new atoms set\n"
                         "Assertion of \"free_slot > 0\" faild.\nfile \"AtomDOPs\" line ", 0), 0u) << text;
    // A full cache still finds the sets it knows: 3.0 is the shift 0.1 * 30 of pass 30, whose slot
    // is 31.
    EXPECT_EQ(cache.CacheAtoms(MapOf(store, {AtomId::CA}, {3.0, 0, 0})), slots[30]);

    // With a single slot there is no room beside the empty set, so the first set of atoms already
    // fails.
    kDOPsAtomCache single(1);
    EXPECT_NE(CaughtErrorText([&] { single.CacheAtoms(MapOf(store, {AtomId::CA})); })
                  .find("kDOPsAtomCache lacks a free slot"),
              std::string::npos);
}

TEST(AtomCache, MovesAtomsAndShapes) {
    AtomStore store;
    kDOPsAtomCache cache(4);
    std::uint8_t const slot = cache.CacheAtoms(MapOf(store, {AtomId::N, AtomId::CA, AtomId::O}));
    std::vector<Member> const members = MembersOf(cache, slot);
    std::vector<orv::kDOPs::Shape> before;
    for (Member m : members) before.push_back(*m);

    cache.Translate({1, 0, 0});
    for (std::size_t i = 0; i < members.size(); ++i) {
        // A step of 1 along x projects to kxy on axis 0 and -kxy on axis 1. The difference of two
        // rounded centres is not exact, hence the tolerance.
        EXPECT_NEAR(members[i]->center[0] - before[i].center[0], 0.816496580927726, 1e-12);
        EXPECT_NEAR(members[i]->center[1] - before[i].center[1], -0.816496580927726, 1e-12);
        ExpectSphereOf(*members[i], *members[i]->payload);
    }

    // A copy has its own atoms: moving it leaves the source alone.
    kDOPsAtomCache copy(cache);
    std::vector<Member> const copied = MembersOf(copy, slot);
    ASSERT_EQ(copied.size(), members.size());
    Vector3D const source_position = members[0]->payload->position;
    copy.Move({orv::Math::Matrix3x3::Identity, {0, 5, 0}});
    EXPECT_EQ(members[0]->payload->position, source_position);
    ExpectSphereOf(*members[0], *members[0]->payload);
    EXPECT_EQ(copied[0]->payload->position, (source_position + Vector3D{0, 5, 0}));
    EXPECT_NE(copied[0]->payload, members[0]->payload);

    orv::Math::Matrix3x3 const half_turn{{-1, 0, 0, 0, -1, 0, 0, 0, 1}};
    copy.Rotate(half_turn);
    // The first member is N, at x = -0.525 + 1 = 0.475 after the translation. The move along y
    // left x alone, so the half turn about z gives -0.475.
    EXPECT_EQ(copied[0]->payload->position.x, -source_position.x);
    ExpectSphereOf(*copied[0], *copied[0]->payload);
}

TEST(AtomCache, RecordRoundTripKeepsEverything) {
    AtomStore store;
    kDOPsAtomCache cache(6);
    // CB is shared by the two sets, so the record holds 3 + 3 = 6 atoms, and the hydrogen among
    // them tests that the kind of atom is stored.
    cache.CacheAtoms(MapOf(store, {AtomId::CB, AtomId::CG, AtomId::O}));
    kDOPsAtomCache::AtomMap with_h = MapOf(store, {AtomId::N, AtomId::CA, AtomId::CB});
    with_h[AtomId::H] = store.Hydrogen({-1.5, 1.5, 0.1}, {0, 0.6, 0.8});
    cache.CacheAtoms(with_h);

    std::vector<char> const image = SerializedImage(cache);
    orv::deserlztn_stream ds(image.data(), image.data() + image.size());
    kDOPsAtomCache const back(ds);
    EXPECT_EQ(ds.remaining(), 0u);
    EXPECT_EQ(back.SlotCount(), 6);
    EXPECT_EQ(back.AtomCount(), cache.AtomCount());
    EXPECT_EQ(SerializedImage(back), image);
    // Slots 3 to 5 were never filled and must read back empty.
    for (std::uint8_t slot = 1; slot < 6; ++slot) {
        std::vector<Member> const a = MembersOf(cache, slot), b = MembersOf(back, slot);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            // The cast narrows the comparison to the bounds and the centre, which must match bit
            // for bit. The payload pointer beyond them differs between the two caches.
            EXPECT_EQ(std::memcmp(static_cast<orv::kDOPs::Shape const*>(a[i]),
                                  static_cast<orv::kDOPs::Shape const*>(b[i]), sizeof(orv::kDOPs::Shape)),
                      0);
            EXPECT_EQ(a[i]->payload->position, b[i]->payload->position);
            EXPECT_EQ(a[i]->payload->type, b[i]->payload->type);
            EXPECT_EQ(a[i]->payload->AsHydrogen() != nullptr, b[i]->payload->AsHydrogen() != nullptr);
        }
        EXPECT_EQ(NamesOf(cache, slot), NamesOf(back, slot));
    }
}

// Only a record can leave an empty slot before a registered one: the gap reads as empty,
// survives copies and records, and is the first slot a new set takes.
TEST(AtomCache, EmptySlotBeforeARegisteredOne) {
    AtomStore store;
    kDOPsAtomCache cache(4);
    cache.CacheAtoms(MapOf(store, {AtomId::CA}));
    cache.CacheAtoms(MapOf(store, {AtomId::CB}));
    std::vector<char> image = SerializedImage(cache);
    // The record ends with slot 1 (count 1, one ordinal), slot 2 (the same) and slot 3 (count 0):
    // slot 1 loses its member.
    std::size_t const slot1 = image.size() - 20;
    // The last three slots take 8 + 8 + 4 = 20 bytes, so slot1 is where the count of slot 1 lies.
    // Writing 0 there and erasing the 4 bytes of its ordinal keeps the record well formed, with CA
    // as an atom that no set uses.
    std::uint32_t const none = 0;
    std::memcpy(image.data() + slot1, &none, 4);
    image.erase(image.begin() + static_cast<std::ptrdiff_t>(slot1) + 4, image.begin() + static_cast<std::ptrdiff_t>(slot1) + 8);

    orv::deserlztn_stream ds(image.data(), image.data() + image.size());
    kDOPsAtomCache back(ds);
    EXPECT_EQ(ds.remaining(), 0u);
    EXPECT_TRUE(back.GetSet(1).isEmpty());
    EXPECT_TRUE(back.GetSet(3).isEmpty());
    EXPECT_EQ(NamesOf(back, 2), std::vector<std::string>{" CB "});
    EXPECT_EQ(SerializedImage(back), image);

    kDOPsAtomCache const copy(back);
    EXPECT_EQ(SerializedImage(copy), image);
    // The search for an equal set must pass over the empty slot 1 and find CB in slot 2.
    EXPECT_EQ(back.CacheAtoms(MapOf(store, {AtomId::CB})), 2);
    // CA has lost its set and takes the gap in slot 1; with 1 and 2 in use, the next new set gets
    // 3.
    EXPECT_EQ(back.CacheAtoms(MapOf(store, {AtomId::CA})), 1);
    EXPECT_EQ(back.CacheAtoms(MapOf(store, {AtomId::N})), 3);
    EXPECT_EQ(NamesOf(back, 1), std::vector<std::string>{" CA "});
}

// The record of a cache with two slots, one plain atom and one set, and its offsets.
struct SmallRecord {
    // The offsets add up the sizes of the parts. The slot count takes 2 bytes and the first tag 14
    // characters and one more byte, so count is 2 + 15 = 17. Its 4 bytes, the atom's name with 4
    // and its shape with 96 (12 doubles) put kind at 121. The atom takes 32, the second tag 17 and
    // the set size 4, giving 153 and 174.
    static constexpr std::size_t first_tag = 2, count = 17, kind = 21 + 4 + 96, second_tag = kind + 32,
                                 ordinal = second_tag + 17 + 4;
    std::vector<char> image;
};

SmallRecord MakeSmallRecord(AtomStore& store) {
    kDOPsAtomCache cache(2);
    cache.CacheAtoms(MapOf(store, {AtomId::CA}));
    return {SerializedImage(cache)};
}

TEST(AtomCache, MalformedRecordsRaiseAndLeaveNothing) {
    AtomStore store;
    SmallRecord const small = MakeSmallRecord(store);
    // Guards the offsets: the ordinal at 174 is the last field, so the record has 178 bytes. If
    // the format changes, this stops the test before bytes in the wrong places are damaged.
    ASSERT_EQ(small.image.size(), small.ordinal + 4);

    struct Case {
        char const* what;
        std::size_t offset;
        std::vector<unsigned char> bytes;
        char const* expected;
    };
    // The cases keep pointers into this string, so it must live as long as they do.
    std::string const inconsistency = "Inconsistency in the deserialization stream";
    // A case overwrites bytes in place and leaves the length alone. One atom is stored, so 0 is
    // the one valid ordinal and 1 fails. The slot count bytes 00 01 read as 256, one more than a
    // byte can hold.
    std::vector<Case> const cases = {
        {"first tag", small.first_tag, {'k', 'D', 'O', 'P', 'X'}, "ds.isConsistent(\"kDOPsAtomCache\")"},
        {"second tag", small.second_tag + 15, {'3'}, "ds.isConsistent(\"kDOPsAtomCache_2\")"},
        {"ordinal beyond the atoms", small.ordinal, {1, 0, 0, 0}, "index < kdops_size"},
        {"unknown atom kind", small.kind, {5}, "atom != nullptr"},
        {"atom count beyond the bytes", small.count, {0xFF, 0xFF, 0xFF, 0x7F}, inconsistency.c_str()},
        {"set size beyond the bytes", small.ordinal - 4, {0xFF, 0xFF, 0xFF, 0xFF}, inconsistency.c_str()},
        {"slot count beyond a byte", 0, {0x00, 0x01}, inconsistency.c_str()},
    };
    for (Case const& c : cases) {
        std::vector<char> image = small.image;
        std::memcpy(image.data() + c.offset, c.bytes.data(), c.bytes.size());
        orv::deserlztn_stream ds(image.data(), image.data() + image.size());
        std::string const text = CaughtErrorText([&] { kDOPsAtomCache const cache(ds); });
        EXPECT_NE(text.find(c.expected), std::string::npos) << c.what << ": " << text;
        EXPECT_NE(text.find("file \"AtomDOPs\""), std::string::npos) << c.what << ": " << text;
    }
    // This is the damage of the ordinal case above; there the text is searched for the failed
    // condition, here for the message.
    EXPECT_NE(CaughtErrorText([&] {
                  std::vector<char> image = small.image;
                  image[small.ordinal] = 1;
                  orv::deserlztn_stream ds(image.data(), image.data() + image.size());
                  kDOPsAtomCache const cache(ds);
              }).find("Integrity fault in the deserializatoin stream"),
              std::string::npos);

    // A record cut anywhere raises and never reads past its end.
    for (std::size_t length = 0; length < small.image.size(); ++length) {
        std::vector<char> const cut(small.image.begin(), small.image.begin() + static_cast<std::ptrdiff_t>(length));
        orv::deserlztn_stream ds(cut.data(), cut.data() + cut.size());
        // CaughtErrorText gives an empty string when nothing is raised, so any text means that the
        // cut was noticed.
        EXPECT_NE(CaughtErrorText([&] { kDOPsAtomCache const cache(ds); }), "") << length;
    }
}

// A cached atom's name, shape and position are read only when they agree: the shape is
// the atom's sphere within 0.001, the position a number, the name one an atom map holds.
TEST(AtomCache, StoredAtomsMustAgreeWithTheirShapes) {
    AtomStore store;
    SmallRecord const small = MakeSmallRecord(store);
    // The shape starts with four minima and four maxima, 64 bytes, and its centre follows. With
    // name at 21 this gives box 25, center 89 and position 126; box + 32 is the first maximum and
    // position + 8 the y coordinate.
    std::size_t const name = small.count + 4, box = name + 4, center = box + 64, position = small.kind + 5;
    struct Case {
        char const* what;
        std::size_t offset;
        double shift;  // added to the double there; NaN puts NaN
        char const* expected;  // null: accepted
    };
    // A bound moved by 0.0005 stays within the 0.001 allowed, and 0.5 is far beyond it. Bound,
    // centre and atom are moved one at a time, so a check that skipped one of them would let its
    // case through.
    Case const cases[] = {
        {"box within a thousandth", box + 32, 0.0005, nullptr},
        {"box bound moved", box + 32, 0.5, "Invalid cached atom in the deserialization stream"},
        {"center moved", center, -0.5, "Invalid cached atom in the deserialization stream"},
        {"atom moved", position + 8, 0.5, "Invalid cached atom in the deserialization stream"},
        {"atom position not a number", position, std::nan(""), "Invalid cached atom in the deserialization stream"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> image = small.image;
        double value = 0;
        // memcpy is needed because offsets such as 57 are not aligned for a double.
        std::memcpy(&value, image.data() + c.offset, sizeof value);
        value = std::isnan(c.shift) ? c.shift : value + c.shift;
        std::memcpy(image.data() + c.offset, &value, sizeof value);
        orv::deserlztn_stream ds(image.data(), image.data() + image.size());
        std::string const text = CaughtErrorText([&] { kDOPsAtomCache const cache(ds); });
        if (c.expected == nullptr)
            EXPECT_EQ(text, "");
        else
            EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    }
    // The two bytes replace the name's leading blank: one is a control character, the other lies
    // outside ASCII and is negative where char is signed.
    for (char const bad : {'\x07', '\xdf'}) {
        std::vector<char> image = small.image;
        image[name] = bad;
        orv::deserlztn_stream ds(image.data(), image.data() + image.size());
        EXPECT_NE(CaughtErrorText([&] { kDOPsAtomCache const cache(ds); })
                      .find("Invalid cached atom name in the deserialization stream: is not a justified atom name"),
                  std::string::npos);
    }
}

TEST(AtomCache, PrintListsAtomsThenSets) {
    AtomStore store;
    kDOPsAtomCache cache(4);
    cache.CacheAtoms(MapOf(store, {AtomId::N, AtomId::CA}));
    cache.CacheAtoms(MapOf(store, {AtomId::CA}));
    char n_text[4096], ca_text[4096];
    // The expected text takes each atom's own Write output, so the test fixes the layout of the
    // list and not the format of an atom.
    MembersOf(cache, 1)[0]->payload->Write(n_text);
    MembersOf(cache, 1)[1]->payload->Write(ca_text);
    std::string const atoms = std::string("\n\n================ AtomDOPs ================\n\n") + "0 :  N   " +
                              n_text + "\n1 :  CA  " + ca_text + "\n\n============== CacheGroups ==============\n";
    {
        ConsoleCapture capture;
        // With 0 the sets in use are printed; slot 3 is empty and gets no line. The numbers after
        // a colon are positions in the atom list.
        cache.Print(0);
        EXPECT_EQ(ConsoleCapture::Text(),
                  atoms + "\n  1 : 0 1\n  2 : 1\n\n======== End of kDOPsAtomCache =========\n\n");
    }
    {
        ConsoleCapture capture;
        // A slot number limits the groups to that one set, but the atom list stays complete.
        cache.Print(2);
        EXPECT_EQ(ConsoleCapture::Text(), atoms + "\n  2 : 1\n\n======== End of kDOPsAtomCache =========\n\n");
    }
}

}  // namespace
