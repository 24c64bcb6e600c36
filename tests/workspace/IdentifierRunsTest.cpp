#include "IdentifierRuns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>

namespace {

// The smallest free identifier from 1 as the first gap in the held ones, walked in order.
std::uint32_t FirstGap(std::set<std::uint32_t> const& held) {
    std::uint32_t identifier = 1;
    for (std::uint32_t const k : held) {
        if (k > identifier) break;
        identifier = k + 1;
    }
    return identifier;
}

// Identifiers taken in any order, asked for, taken at the edges of runs and given back
// (joining and splitting runs): the runs always answer what the walk over the held ones does.
TEST(IdentifierRuns, SmallestFreeIsTheFirstGapAfterAnyTakesAndFrees) {
    std::mt19937 random(7);
    for (std::uint32_t const range : {4u, 40u, 400u}) {
        TUPEX::IdentifierRuns runs;
        std::set<std::uint32_t> held;
        for (int step = 0; step < 20000; ++step) {
            ASSERT_EQ(runs.SmallestFree(), FirstGap(held)) << "range " << range << ", step " << step;
            std::uint32_t const identifier = 1 + random() % range;
            switch (random() % 3) {
            case 0:
                if (held.insert(identifier).second) runs.Take(identifier);
                break;
            case 1:
                held.insert(runs.SmallestFree());
                runs.Take(runs.SmallestFree());
                break;
            default:
                if (held.erase(identifier) == 1) runs.Free(identifier);
            }
        }
    }
    // The largest identifier joins no run beyond it.
    TUPEX::IdentifierRuns edge;
    edge.Take(UINT32_MAX);
    edge.Take(1);
    EXPECT_EQ(edge.SmallestFree(), 2u);
    edge.Free(UINT32_MAX);
    edge.Free(1);
    EXPECT_EQ(edge.SmallestFree(), 1u);
}

}  // namespace
