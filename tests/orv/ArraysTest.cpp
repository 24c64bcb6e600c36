/*
 * Checks the order in which MultyIndex walks its digits, and how FlatArray takes its shape from
 * such an index and gives its memory back. The array tests read tracked memory through
 * DumpUnfreedMemory, so their expected 1 and 0 hold only if nothing tracked is left over from
 * elsewhere in the process. Shapes that are too large end in one of two ways, an error text or
 * std::bad_alloc, and in both the data pointer must stay null.
 */
#include "Arrays.h"
#include "MemoryTracker.h"
#include "CaughtErrorText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <sys/resource.h>

#include <array>
#include <string>
#include <vector>

namespace {

using orv::Memory::FlatArray;
using orv::Memory::MultyIndex;

TEST(MultyIndex, FirstPlaceRunsFastest) {
    MultyIndex<3, std::uint32_t> index(3, 2, 2, 2);
    std::vector<std::array<int, 3>> seen;
    std::vector<std::uint32_t> linear;
    do {
        seen.push_back({index.digits[0], index.digits[1], index.digits[2]});
        linear.push_back(index.linear);
    } while (index.advance());
    std::vector<std::array<int, 3>> const expected = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                                      {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(linear, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    // The advance that returns false also wraps the digits to zero, so the index is ready for
    // another walk.
    EXPECT_EQ(index.digits[0] + index.digits[1] + index.digits[2], 0);
}

TEST(MultyIndex, StridesAndRankOne) {
    MultyIndex<3, std::int16_t> mixed(3, 3, 4, 5);
    EXPECT_EQ(mixed.strides[0], 1);
    EXPECT_EQ(mixed.strides[1], 3);
    // Each stride is the product of the sizes before it, here 3 * 4 = 12.
    EXPECT_EQ(mixed.strides[2], 12);

    MultyIndex<3, std::int16_t> single(1, 7);
    EXPECT_EQ(single.rank, 1);
    EXPECT_EQ(single.sizes[0], 7);
    EXPECT_EQ(single.sizes[1], 0);
    EXPECT_EQ(single.strides[1], 0);
    // A rank of 2 with one size is refused. The extra parentheses keep the macro from splitting
    // its argument at the template's comma.
    EXPECT_THROW((MultyIndex<3, std::int16_t>(2, 7)), char const*);
}

TEST(FlatArray, ShapedByItsIndexAndTracked) {
    MultyIndex<100, std::int64_t> key(2, 3, 4);
    {
        FlatArray<double> table(key);
        // The shape points at the array's own copy of the index, not at key.
        EXPECT_EQ(table.shape, &table.index);
        EXPECT_EQ(table.index.sizes[1], 4);
        ASSERT_NE(table.data, nullptr);
        table[11] = 2.5;
        EXPECT_EQ(orv::DumpUnfreedMemory("/dev/null", false, false), 1u);

        // Zero elements frees the block and nulls the pointer. The later call with 12 allocates
        // again, so the last count of 0 depends on the destructor.
        table.m_reallocate(0);
        EXPECT_EQ(table.data, nullptr);
        EXPECT_EQ(orv::DumpUnfreedMemory("/dev/null", false, false), 0u);
        table.m_reallocate(12);
    }
    EXPECT_EQ(orv::DumpUnfreedMemory("/dev/null", false, false), 0u);
}

TEST(FlatArray, CountsBeyondTheAddressSpaceRaiseTheAllocationText) {
    // All five sizes multiply to 7.776e22 elements, or 6.2208e23 bytes at 8 bytes each. The first
    // four give 1.296e18 elements and 1.0368e19 bytes, above the signed 64-bit maximum of about
    // 9.22e18. Divided by 1e6 these are the megabytes expected below, so a wrapped product would
    // show in the text.
    unsigned const sizes[] = {60000, 60000, 60000, 6000, 60000};
    struct Case {
        std::uint8_t rank;
        char const* megabytes;
    };
    // Five places overflow the 64-bit count; four give a count whose bytes overflow.
    for (Case const c : {Case{5, "6.2208e+17"}, Case{4, "1.0368e+13"}}) {
        FlatArray<std::int64_t> table;
        EXPECT_EQ(CaughtErrorText([&] { table.Reshape(MultyIndex<100, std::int64_t>(c.rank, sizes)); }),
                  std::string("Error: failed to allocate ") + c.megabytes +
                      " Mb for multidimensional array");
        EXPECT_EQ(table.data, nullptr);
    }
}

// A count the address space holds but the system does not give (8 GB under a limit of
// 256 MB) is the run's memory failure, which every caller reports as running out of memory.
TEST(FlatArray, MemoryTheSystemDoesNotGiveThrowsBadAlloc) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit";
#else
    // Runs in the child process of EXPECT_EXIT, so the lowered limit never reaches the other
    // tests. Exit code 0 means bad_alloc with a null pointer, 2 means bad_alloc with a pointer
    // left behind, and 1 means that Reshape returned.
    auto const under_limit = [] {
        rlimit const limit{256u << 20, 256u << 20};
        setrlimit(RLIMIT_AS, &limit);
        FlatArray<std::int64_t> table;
        unsigned const sizes[] = {32768, 32768};
        try {
            table.Reshape(MultyIndex<100, std::int64_t>(2, sizes));
        } catch (std::bad_alloc const&) {
            std::_Exit(table.data == nullptr ? 0 : 2);
        }
        std::_Exit(1);
    };
    EXPECT_EXIT(under_limit(), testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
