/*
 * Checks how AtomsManager switches between atom sets of a kDOPsAtomCache, named by slot numbers
 * that it calls hashes. BeginTransformation makes the given slot current, keeps the set before it
 * as previous and fills Added and Removed with the difference; FinishTransformation empties those
 * two and lets the previous hash catch up. The fixture registers the sets first, since the
 * manager's hierarchies point at the cache's shapes. Other tests rebuild this state from a
 * two-byte record or from another manager, and pass in slots that must be refused.
 */
#include "AtomsManager.h"
#include "AtomsTestFixture.h"

#include "../orv/CaughtErrorText.h"
#include "../orv/ConsoleCapture.h"
#include "../orv/SerializedImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace collision_test;
using Hierarchy = AtomsManager::Hierarchy;
using orv::kDOPs::Shape;

// The hierarchy lists plain Shape pointers. The cast down to CachedAtomShape is unchecked and
// holds because these hierarchies are filled from the cache.
std::vector<std::string> NamesIn(Hierarchy const& hierarchy) {
    std::vector<std::string> names;
    Hierarchy::ShapesRange const shapes = hierarchy.get_ShapesPtrRange();
    for (Shape const* const* s = shapes.begin(); s != shapes.end(); ++s)
        names.push_back(static_cast<CachedAtomShape const*>(*s)->name.Text());
    return names;
}

using Names = std::vector<std::string>;

// A cache of residue atom sets: the backbone with H, the backbone with OXT, and others.
class AtomsManagerTest : public testing::Test {
protected:
    std::uint8_t Register(std::vector<AtomId> const& names) { return cache.CacheAtoms(MapOf(store, names)); }

    // Declaration order matters: the slot members below call Register in their initializers, which
    // needs store and cache to be built already. The four sets get slots 1 to 4.
    AtomStore store;
    kDOPsAtomCache cache{16};
    std::uint8_t const with_h = Register({AtomId::N, AtomId::CA, AtomId::C, AtomId::O, AtomId::H});
    std::uint8_t const with_oxt = Register({AtomId::N, AtomId::CA, AtomId::C, AtomId::O, AtomId::OXT});
    std::uint8_t const side = Register({AtomId::CB, AtomId::CG, AtomId::CD});
    std::uint8_t const long_chain = Register({AtomId::CB, AtomId::CG, AtomId::CD, AtomId::CE, AtomId::NE, AtomId::CZ});
};

TEST_F(AtomsManagerTest, FirstSwitchAddsTheWholeSet) {
    for (std::uint8_t i = 0; i < 2; ++i) Register({AtomId::CA, AtomId::CB});  // same set: no new slot
    Register({AtomId::CA});
    // The fixture took slots 1 to 4, the loop adds one set as slot 5 in its two passes, and CA
    // alone is slot 6.
    std::uint8_t const seventh = Register({AtomId::N, AtomId::CA, AtomId::C, AtomId::O, AtomId::CB, AtomId::CG});
    ASSERT_EQ(seventh, 7);

    AtomsManager manager(&cache);
    manager.BeginTransformation(seventh);
    Names const six = {" C  ", " N  ", " O  ", " CA ", " CB ", " CG "};
    EXPECT_EQ(NamesIn(manager.Added), six);
    EXPECT_FALSE(manager.Removed.isNotEmpty());
    EXPECT_EQ(manager.pCurrent, &manager.SetA);
    EXPECT_EQ(NamesIn(manager.SetA), six);
    EXPECT_EQ(manager.Hash(), 7);
    ConsoleCapture capture;
    manager.Print();
    // The left number is the previous hash, which stays 0 because FinishTransformation has not
    // been called.
    EXPECT_EQ(ConsoleCapture::Text(), "\nAtomsManager's hashes: 0 -> 7\n");
}

// The shape lists take their room at the first set with atoms: a set of the most atoms
// a manager holds fits after the empty and a small set, and every list keeps it whole.
TEST_F(AtomsManagerTest, ListsHoldTheLargestSetAfterSmallerOnes) {
    std::uint8_t const ten = Register({AtomId::N, AtomId::CA, AtomId::C, AtomId::O, AtomId::CB, AtomId::CG,
                                       AtomId::CD, AtomId::CE, AtomId::NE, AtomId::CZ});
    AtomsManager manager(&cache);
    manager.BeginTransformation(0);
    manager.BeginTransformation(side);
    manager.FinishTransformation();
    manager.BeginTransformation(ten);
    EXPECT_EQ(NamesIn(*manager.pCurrent).size(), AtomsManager::kMaxSetSize);
    // Going from the 3 atoms of side to 10 keeps CB, CG and CD and adds the other 7.
    EXPECT_EQ(NamesIn(manager.Added).size(), 7u);
    manager.BeginTransformation(0);
    // No FinishTransformation came between, so the difference is taken from the current set of ten
    // and not from side.
    EXPECT_EQ(NamesIn(manager.Removed).size(), AtomsManager::kMaxSetSize);
    EXPECT_FALSE(manager.pCurrent->isNotEmpty());
}

TEST_F(AtomsManagerTest, SwitchesReportAddedAndRemovedAtoms) {
    AtomsManager manager(&cache);
    manager.BeginTransformation(with_h);
    manager.FinishTransformation();

    manager.BeginTransformation(with_oxt);
    EXPECT_EQ(NamesIn(manager.Removed), (Names{" H  "}));
    EXPECT_EQ(NamesIn(manager.Added), (Names{" OXT"}));
    EXPECT_EQ(NamesIn(*manager.pCurrent), (Names{" C  ", " N  ", " O  ", " CA ", " OXT"}));
    EXPECT_EQ(NamesIn(*manager.pPrevious), (Names{" C  ", " H  ", " N  ", " O  ", " CA "}));
    EXPECT_EQ(manager.prevHash, with_h);
    manager.FinishTransformation();
    EXPECT_FALSE(manager.Added.isNotEmpty());
    EXPECT_FALSE(manager.Removed.isNotEmpty());
    EXPECT_EQ(manager.prevHash, with_oxt);
    EXPECT_EQ(manager.Hash(), with_oxt);

    // Switching to the current set again changes nothing but Added and Removed.
    Hierarchy* const current = manager.pCurrent;
    manager.BeginTransformation(with_oxt);
    EXPECT_EQ(manager.pCurrent, current);
    EXPECT_FALSE(manager.Added.isNotEmpty());
    EXPECT_FALSE(manager.Removed.isNotEmpty());
    EXPECT_EQ(NamesIn(*manager.pCurrent), (Names{" C  ", " N  ", " O  ", " CA ", " OXT"}));

    // After three switches the current hierarchy holds the third set alone.
    for (std::uint8_t slot : {side, with_h, long_chain}) {
        manager.BeginTransformation(slot);
        manager.FinishTransformation();
    }
    // The two hierarchies are reused, so names of side or with_h in this list would mean that a
    // refill did not clear it. CE and NE tie on the third character, and the second one puts C
    // before N.
    EXPECT_EQ(NamesIn(*manager.pCurrent), (Names{" CB ", " CD ", " CE ", " NE ", " CG ", " CZ "}));

    // Back to the empty set: everything is removed.
    manager.BeginTransformation(0);
    EXPECT_EQ(NamesIn(manager.Removed).size(), 6u);
    EXPECT_FALSE(manager.pCurrent->isNotEmpty());
}

TEST_F(AtomsManagerTest, RecordAndCollationRebuildTheHierarchies) {
    AtomsManager manager(&cache);
    manager.BeginTransformation(with_h);
    manager.FinishTransformation();
    manager.BeginTransformation(with_oxt);

    std::vector<char> const image = SerializedImage(manager);
    // The record is the previous and then the current hash, one byte each. The shapes are not in
    // it, so reading needs a cache with the same sets in the same slots.
    EXPECT_EQ(image, (std::vector<char>{static_cast<char>(with_h), static_cast<char>(with_oxt)}));

    AtomsManager back(&cache);
    orv::deserlztn_stream ds(image.data(), image.data() + image.size());
    back.Deserialize(ds);
    EXPECT_EQ(back.prevHash, with_h);
    EXPECT_EQ(back.Hash(), with_oxt);
    for (auto [mine, theirs] : {std::pair{&manager.Added, &back.Added}, {&manager.Removed, &back.Removed},
                                {manager.pCurrent, back.pCurrent}, {manager.pPrevious, back.pPrevious}})
        EXPECT_EQ(NamesIn(*mine), NamesIn(*theirs));

    // A collation over a moved copy of the cache takes the shapes of the copy.
    kDOPsAtomCache moved(cache);
    moved.Translate({10, 0, 0});
    AtomsManager image_manager(&moved);
    image_manager.CollateWith(manager);
    EXPECT_EQ(NamesIn(image_manager.Added), (Names{" OXT"}));
    // moved has the same slots with its atoms 10 farther along x. The box meets the shape in moved
    // and misses the one in cache, so a collation takes over the hashes and looks up the shapes in
    // its own cache.
    EXPECT_TRUE(Overlap(*image_manager.pCurrent->get_BoundingBox(), *moved.GetCache(with_oxt)[0]));
    EXPECT_FALSE(Overlap(*image_manager.pCurrent->get_BoundingBox(), *cache.GetCache(with_oxt)[0]));

    // Equal hashes fill both sets alike and leave Added and Removed empty.
    manager.FinishTransformation();
    AtomsManager settled(&cache);
    settled.CollateWith(manager);
    EXPECT_EQ(NamesIn(settled.SetA), NamesIn(settled.SetB));
    EXPECT_EQ(NamesIn(settled.SetA).size(), 5u);
    EXPECT_FALSE(settled.Added.isNotEmpty());
    EXPECT_FALSE(settled.Removed.isNotEmpty());

    // Refitting after the cache moved makes every built tree tight around the moved shapes.
    settled.SetA.GetBVHRoot()->create_subnodes();
    // The cache moves its shapes in place. The trees still point at the right shapes, but their
    // boxes are out of date until UpdateHierarchies runs.
    cache.Translate({0, 0, 4});
    settled.UpdateHierarchies();
    orv::kDOPs::Box bound = *orv::kDOPs::Box::Empty;
    for (auto member : cache.GetCache(with_oxt)) bound << *member;
    // Growing a box picks among existing bounds and computes no new values, so the tree's box can
    // be compared bit for bit whatever its order of merging.
    EXPECT_EQ(std::memcmp(&settled.SetA.root->box, &bound, sizeof bound), 0);
}

TEST_F(AtomsManagerTest, SetsOutsideTheCacheOrCapacityRaise) {
    AtomsManager unset(nullptr);
    char const hashes[2] = {0, 1};
    orv::deserlztn_stream ds(hashes, hashes + 2);
    std::string const text = CaughtErrorText([&] { unset.Deserialize(ds); });
    EXPECT_EQ(text.rfind("\n\nError: Pointer to kDOPsAtomCache must be initializes before deserialization\n"
                         "Assertion of \"this->aCache != 0\" faild.\nfile \"AtomDOPs\" line ",
                         0),
              0u)
        << text;
    // The check for a cache comes before the first read, so the stream still has both bytes.
    EXPECT_EQ(ds.remaining(), 2u);

    // Eleven atoms are more than the hierarchies hold.
    std::uint8_t const eleven = Register({AtomId::N, AtomId::CA, AtomId::C, AtomId::O, AtomId::CB, AtomId::CG,
                                          AtomId::CD, AtomId::CE, AtomId::NE, AtomId::CZ, AtomId::OXT});
    AtomsManager manager(&cache);
    manager.BeginTransformation(side);
    // eleven is a valid slot with one atom too many, and 16 is the first number past the cache's
    // slots 0 to 15. The braces give the list a single element type, which the loop needs.
    for (std::uint8_t const bad : {eleven, std::uint8_t{16}, std::uint8_t{200}}) {
        EXPECT_NE(CaughtErrorText([&] { manager.BeginTransformation(bad); }).find("AtomsManager can hold"),
                  std::string::npos);
        EXPECT_EQ(manager.Hash(), side);  // nothing changed
        // Added still lists CB, CG and CD from the last accepted switch, so a bad slot must be
        // refused before a hierarchy is touched.
        EXPECT_EQ(NamesIn(manager.Added).size(), 3u);

        char const record[2] = {static_cast<char>(side), static_cast<char>(bad)};
        orv::deserlztn_stream reading(record, record + 2);
        AtomsManager fresh(&cache);
        EXPECT_NE(CaughtErrorText([&] { fresh.Deserialize(reading); }).find("Inconsistency in the deserialization stream"),
                  std::string::npos);

        AtomsManager other(&cache);
        // Set directly, because BeginTransformation refuses this slot.
        other.curHash = bad;
        EXPECT_NE(CaughtErrorText([&] { fresh.CollateWith(other); }).find("AtomsManager can hold"), std::string::npos);
    }
}

}  // namespace
