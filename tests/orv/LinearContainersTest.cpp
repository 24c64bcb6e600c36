/*
 * Checks where the containers keep their elements, what happens to the elements when the capacity
 * changes, and which limits are enforced. Storage is observed from outside in two ways: by whether
 * m_begin points into the object itself, and by how many blocks the memory tracker holds. The
 * block counts assume that no other tracked memory is alive, so each tracked container must be
 * gone before the next count starts. Element lifetimes are followed through a type that logs them.
 */
#include "LinearContainers.h"
#include "MemoryTracker.h"
#include "CaughtErrorText.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace {

using orv::Memory::Allocator;
using orv::Memory::DynamicContainer;
using orv::Memory::SmartContainer;
using orv::Memory::StaticContainer;

using Ints50 = SmartContainer<Allocator<int, false, false>, 50>;
using TrackedInts50 = SmartContainer<Allocator<int, false, false, true>, 50>;
using TrackedInts = DynamicContainer<Allocator<int, false, false, true>>;

// Writing the report to /dev/null without clearing leaves the records in place and returns how
// many there are.
std::uint32_t TrackedBlocks() { return orv::DumpUnfreedMemory("/dev/null", false, false); }

template <typename C>
bool IsInline(C const& container) {
    // The elements are inline exactly when m_begin falls within the bytes of the container object.
    auto const* const p = reinterpret_cast<char const*>(container.m_begin);
    auto const* const object = reinterpret_cast<char const*>(&container);
    return p >= object && p < object + sizeof(C);
}

template <typename C>
std::vector<int> Contents(C const& container) {
    return std::vector<int>(container.begin(), container.end());
}

// A copied container would share its block with the original and both would release it, so copying
// must fail to compile. The same holds for the purely inline StaticContainer.
static_assert(!std::is_copy_constructible_v<Ints50> && !std::is_copy_assignable_v<Ints50>);
static_assert(!std::is_copy_constructible_v<StaticContainer<Allocator<int, false, false>, 4>>);
static_assert(!std::is_copy_constructible_v<TrackedInts> && !std::is_move_assignable_v<TrackedInts>);

TEST(SmartContainer, ConstructorChoosesInlineOrHeapStorage) {
    struct Case {
        std::uint32_t capacity, size;
        bool inline_storage;
    };
    // 50 is the last capacity that fits inline and 51 the first that needs the heap. max_size()
    // reports the capacity asked for, not the 50 inline places.
    for (Case const c : {Case{10, 0, true}, Case{60, 0, false}, Case{10, 4, true}, Case{0, 0, true},
                         Case{50, 50, true}, Case{51, 3, false}}) {
        TrackedInts50 container(c.capacity, c.size);
        EXPECT_EQ(IsInline(container), c.inline_storage) << c.capacity;
        EXPECT_EQ(container.max_size(), c.capacity);
        EXPECT_EQ(container.size(), c.size);
        EXPECT_EQ(TrackedBlocks(), c.inline_storage ? 0u : 1u);
    }
    EXPECT_EQ(TrackedBlocks(), 0u);
}

TEST(SmartContainer, ResetCapacityMovesToHeapAndBackAndEmpties) {
    TrackedInts50 container(5, 0);
    container.push_back(1);
    // Without a depot the elements are dropped, even when the capacity stays the same.
    container.reset_capacity(5, nullptr);
    EXPECT_TRUE(container.isEmpty());
    EXPECT_TRUE(IsInline(container));

    container.push_back(2);
    container.reset_capacity(60, nullptr);
    EXPECT_FALSE(IsInline(container));
    EXPECT_TRUE(container.isEmpty());
    EXPECT_EQ(container.max_size(), 60u);
    EXPECT_EQ(TrackedBlocks(), 1u);

    for (int i = 0; i < 60; ++i) container.push_back(i);
    container.reset_capacity(70, nullptr);
    EXPECT_TRUE(container.isEmpty());
    // Still one block: the one for 60 elements was released when the one for 70 was taken.
    EXPECT_EQ(TrackedBlocks(), 1u);

    container.reset_capacity(20, nullptr);
    EXPECT_TRUE(IsInline(container));
    EXPECT_EQ(container.max_size(), 20u);
    EXPECT_EQ(TrackedBlocks(), 0u);
}

TEST(SmartContainer, ResetCapacityWithDepotKeepsElementsInOrder) {
    // Capacity 100 exceeds both new capacities used below, as a depot must. Its old element 99 is
    // discarded when the depot is filled.
    SmartContainer<Allocator<int, false, false>, 4> depot(100, 0);
    depot.push_back(99);
    Ints50 container(3, 0);
    for (int v : {7, 8, 9}) container.push_back(v);

    container.reset_capacity(60, &depot);
    EXPECT_FALSE(IsInline(container));
    EXPECT_EQ(Contents(container), (std::vector<int>{7, 8, 9}));
    // The elements travel through the depot, which keeps its copy afterwards.
    EXPECT_EQ(Contents(depot), (std::vector<int>{7, 8, 9}));

    container.reset_capacity(4, &depot);
    EXPECT_TRUE(IsInline(container));
    EXPECT_EQ(Contents(container), (std::vector<int>{7, 8, 9}));
}

TEST(SmartContainer, DepotNotLargerThanNewCapacityIsRefused) {
    SmartContainer<Allocator<int, false, false>, 4> depot(4, 0);
    depot.push_back(5);
    Ints50 container(3, 0);
    container.push_back(1);
    // The depot must be strictly larger than the new capacity, so 4 against 4 is refused. Both
    // containers keep their elements after the refusal.
    EXPECT_EQ(CaughtErrorText([&] { container.reset_capacity(4, &depot); })
                  .rfind("\n\nError: Not enough space in the intermediate container\nAssertion of "
                         "\"depot->max_size() > new_capacity\" faild.\nfile \"LinearContainers\"",
                         0),
              0u);
    EXPECT_EQ(Contents(container), std::vector<int>{1});
    EXPECT_EQ(Contents(depot), std::vector<int>{5});
}

TEST(SmartContainer, HeapOnlyContainerResetToZeroReleasesItsBlock) {
    TrackedInts container(8, 2);
    EXPECT_EQ(TrackedBlocks(), 1u);
    // With no inline storage to fall back on, capacity 0 leaves all three pointers null. The
    // container stays usable, as the next resets show.
    container.reset_capacity(0, nullptr);
    EXPECT_EQ(container.m_begin, nullptr);
    EXPECT_EQ(container.m_end, nullptr);
    EXPECT_EQ(container.m_limit, nullptr);
    EXPECT_EQ(TrackedBlocks(), 0u);

    container.reset_capacity(3, nullptr);
    container.reset_capacity(3000, nullptr);
    EXPECT_EQ(container.max_size(), 3000u);
    EXPECT_EQ(TrackedBlocks(), 1u);
}

// Logs its own construction and destruction.
struct Probe {
    // One log serves every instance, so it is cleared just before each step that is measured.
    static inline std::string log;
    char name = '?';
    Probe() { log += '+'; }
    explicit Probe(char n) : name(n) {}
    // Copying logs nothing, so a '+' in the log means default construction only.
    Probe(Probe const& other) : name(other.name) {}
    ~Probe() { log += name; }
};

TEST(SmartContainer, ElementPoliciesConstructAndDestroyOneByOneLastFirst) {
    Probe::log.clear();
    {
        SmartContainer<Allocator<Probe, true, true>, 2> probes(5, 0);
        for (char n : {'a', 'b', 'c'}) probes.push_back(Probe(n));
        // Drops what the temporaries passed to push_back logged when they were destroyed.
        Probe::log.clear();
        probes.resize(5);
        EXPECT_EQ(Probe::log, "++");
        // The two new elements are both named '?'. Distinct names make the order of their
        // destruction readable: "ed" means last first.
        probes.m_end[-1].name = 'e';
        probes.m_end[-2].name = 'd';
        Probe::log.clear();
        probes.resize(3);
        EXPECT_EQ(Probe::log, "ed");
        Probe::log.clear();
    }
    EXPECT_EQ(Probe::log, "cba");

    Probe::log.clear();
    {
        // With both policies off, the three elements are neither constructed nor destroyed, so the
        // log stays empty.
        SmartContainer<Allocator<Probe, false, false>, 4> plain(4, 3);
        plain.clear();
    }
    EXPECT_EQ(Probe::log, "");
}

TEST(LinearContainer, AppendPopAndCapacityChecks) {
    StaticContainer<Allocator<int, false, false>, 2> fixed;
    EXPECT_EQ(fixed.max_size(), 2u);
    fixed.push_back(1);
    *fixed.allocate() = 2;
    EXPECT_TRUE(fixed.isNotEmpty());
    auto const expect_overflow = [](auto&& action) {
        std::string const text = CaughtErrorText(action);
        EXPECT_NE(text.find("Error: Container capacity exceeded"), std::string::npos) << text;
    };
    expect_overflow([&] { fixed.push_back(3); });
    expect_overflow([&] { fixed.resize(3); });
    // The limit is the requested capacity of 4, although the 50 inline places could hold five
    // elements.
    expect_overflow([] { Ints50 too_small(4, 5); });
    // The refused push_back and resize left the contents untouched.
    EXPECT_EQ(Contents(fixed), (std::vector<int>{1, 2}));

    EXPECT_EQ(fixed.pop_back(), 2);
    EXPECT_EQ(fixed.pop_back(), 1);
    EXPECT_TRUE(fixed.isEmpty());
    EXPECT_THROW(fixed.pop_back(), char const*);

    // A default-constructed heap container has capacity 0, so even the first push_back is refused.
    DynamicContainer<Allocator<int, false, false>> none;
    EXPECT_EQ(none.max_size(), 0u);
    EXPECT_THROW(none.push_back(1), char const*);
}

}  // namespace
