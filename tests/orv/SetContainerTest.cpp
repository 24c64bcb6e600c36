/*
 * Checks a container of fixed slots that hands out slot numbers starting at 1 and keeps the used
 * ones in a list. Arc::log collects the names of destroyed objects, so the tests can see which
 * were destroyed and in what order; it is static and must be cleared before each stretch that is
 * checked.
 */
#include "Enumerator.h"
#include "MaxValue.h"
#include "MemoryTracker.h"
#include "SetContainer.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace {

using orv::Memory::Allocator;
using orv::Memory::SetContainer;

static_assert(orv::max_value<unsigned short>() == 65535);
static_assert(std::is_abstract_v<orv::Memory::IEnumerator<int const*>>);

// Logs its destruction by name.
struct Arc {
    static inline std::string log;
    char name;
    explicit Arc(char n) : name(n) {}
    ~Arc() { log += name; }
};

template <typename S>
std::vector<int> UsedSlots(S const& set) {
    std::vector<int> slots;
    for (std::size_t position = 1; position <= set.size(); ++position)
        slots.push_back(set.slot_at(position));
    return slots;
}

TEST(SetContainer, ReleasedSlotIsTakenAgainAndMovesToTheEnd) {
    SetContainer<Allocator<Arc, true, true, true>, 50> set(3);
    EXPECT_EQ(set.elements.size(), 3u);  // owners that grow the set carry every slot over
    EXPECT_EQ(set.take('a'), 1);
    EXPECT_EQ(set.take('b'), 2);
    EXPECT_EQ(set.take('c'), 3);
    // The three slots are in use, so a fourth take raises instead of growing the set.
    EXPECT_THROW(set.take('x'), char const*);

    Arc::log.clear();
    set.release_at(1);
    EXPECT_EQ(Arc::log, "a");
    // The last used slot fills the gap in the list: 1, 2, 3 becomes 3, 2. Only the numbers move;
    // the object in slot 3 stays where it is.
    EXPECT_EQ(UsedSlots(set), (std::vector<int>{3, 2}));
    EXPECT_EQ(set.take('d'), 1);
    EXPECT_EQ(UsedSlots(set), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(set.slot(1).name, 'd');
    EXPECT_EQ(set.slot(3).name, 'c');
}

TEST(SetContainer, DestructionDestroysUsedSlotsAndReleasesTrackedBlocks) {
    Arc::log.clear();
    {
        SetContainer<Allocator<Arc, true, true, true>, 2> set(4);
        EXPECT_EQ(orv::DumpUnfreedMemory("/dev/null", false, false), 2u);
        for (char n : {'a', 'b', 'c'}) set.take(n);
        set.release_at(2);
        // The log is cleared after b is gone, so it shows just the two slots still in use when the
        // set is destroyed.
        Arc::log.clear();
    }
    EXPECT_EQ(Arc::log, "ac");
    EXPECT_EQ(orv::DumpUnfreedMemory("/dev/null", false, false), 0u);
}

}  // namespace
