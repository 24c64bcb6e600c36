#include "ArgminTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

namespace optimizer_test {
namespace {

using orv::Graphs::ArgminTable;

// Every width keeps its largest index apart from "none", on both sides of its limit.
TEST(ArgminTableTest, EntriesTakeTheNarrowestWidthThatHoldsEveryIndex) {
    struct Case {
        double combinations;
        unsigned width;
    };
    for (Case c : {Case{1, 1}, Case{255, 1}, Case{256, 2}, Case{65535, 2}, Case{65536, 4},
                   Case{4294967295.0, 4}, Case{4294967296.0, 8}}) {
        ArgminTable table;
        table.Reshape(3, c.combinations);
        ASSERT_EQ(table.Width(), c.width) << c.combinations;
        ASSERT_EQ(table.size(), 3);
        auto const largest = static_cast<std::int64_t>(c.combinations) - 1;
        table.Set(0, largest);
        table.Set(1, -1);
        table.Set(2, 0);
        EXPECT_EQ(table[0], largest) << c.combinations;
        EXPECT_EQ(table[1], -1) << c.combinations;
        EXPECT_EQ(table[2], 0) << c.combinations;
    }
}

TEST(ArgminTableTest, ReshapeReplacesTheEntriesAndTheirWidth) {
    ArgminTable table;
    table.Reshape(2, 300);
    table.Set(1, 299);
    table.Reshape(4, 10);
    EXPECT_EQ(table.Width(), 1u);
    EXPECT_EQ(table.size(), 4);
    table.Set(3, 9);
    EXPECT_EQ(table[3], 9);
    table.Reshape(0, 10);
    EXPECT_EQ(table.size(), 0);
}

// A table beyond what the process can hold is running out of memory, not an error text of
// its own, so that the run ends with the one memory message.
TEST(ArgminTableTest, TableBeyondMemoryRaisesOutOfMemory) {
    ArgminTable table;
    EXPECT_THROW(table.Reshape(std::int64_t{1} << 62, 4294967296.0), std::bad_alloc);
    EXPECT_EQ(table.size(), 0);
    table.Reshape(2, 10);
    EXPECT_EQ(table.size(), 2);
}

}  // namespace
}  // namespace optimizer_test
