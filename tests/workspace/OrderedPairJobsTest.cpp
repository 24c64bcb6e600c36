// The pair-energy jobs on worker threads: pairs ordered in rounds, every object sees its
// jobs in the order they were added, an error text stops the run and reaches the caller,
// and the interaction graph of a real structure comes out the same with one thread and
// with several.
#include "OrderedPairJobs.h"
#include "PackingFixture.h"

#include "CaughtErrorText.h"
#include "ConsoleCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(OrderedPairJobs, EveryObjectSeesItsJobsInTheOrderAdded) {
    constexpr std::uint32_t kObjects = 40;
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> object(0, kObjects - 1);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    OrderedPairJobs jobs(kObjects);
    for (int k = 0; k < 2000; ++k) {
        pairs.emplace_back(object(random), object(random));
        jobs.Add(pairs.back().first, pairs.back().second);
    }
    std::vector<std::vector<std::size_t>> expected(kObjects);
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        expected[pairs[k].first].push_back(k);
        if (pairs[k].second != pairs[k].first) expected[pairs[k].second].push_back(k);
    }
    for (unsigned const threads : {1u, 2u, 8u}) {
        std::mutex mutex;
        std::vector<std::vector<std::size_t>> seen(kObjects);
        jobs.Run(threads, [&](std::size_t k) {
            std::lock_guard<std::mutex> lock(mutex);
            seen[pairs[k].first].push_back(k);
            if (pairs[k].second != pairs[k].first) seen[pairs[k].second].push_back(k);
        });
        EXPECT_EQ(seen, expected) << threads << " threads";
    }
}

TEST(OrderedPairJobs, RoundOrderPutsPairsOfDistinctObjectsTogether) {
    // A chain 0-1-2-...-6: in the given order every pair waits for the one before; in
    // rounds the pairs of distinct objects come first and run side by side.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> chain;
    for (std::uint32_t k = 0; k < 6; ++k) chain.emplace_back(k, k + 1);
    EXPECT_EQ(OrderedPairJobs::RoundOrder(chain, 7), (std::vector<std::uint32_t>{0, 2, 4, 1, 3, 5}));
    // Pairs sharing one object take one round each, in their given order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> const star = {{3, 0}, {3, 1}, {3, 2}, {3, 3}};
    EXPECT_EQ(OrderedPairJobs::RoundOrder(star, 4), (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_TRUE(OrderedPairJobs::RoundOrder({}, 0).empty());
}

TEST(OrderedPairJobs, AnErrorStopsTheRunAndReachesTheCaller) {
    OrderedPairJobs jobs(3);
    for (int k = 0; k < 300; ++k) jobs.Add(k % 3, (k + 1) % 3);
    for (unsigned const threads : {1u, 4u}) {
        std::atomic<int> ran{0};
        std::string const text = CaughtErrorText([&] {
            jobs.Run(threads, [&](std::size_t k) {
                ++ran;
                if (k == 10) throw "Error: job 10";
            });
        });
        EXPECT_EQ(text, "Error: job 10") << threads << " threads";
        // The three objects are chained, so no job after the failing one starts.
        EXPECT_EQ(ran.load(), 11) << threads << " threads";
    }
}

// The pair energy of every two rotamers of residues that share an edge.
std::vector<float> PairTables(PackedStructure& packed) {
    std::vector<float> cells;
    for (std::size_t a = 0; a < packed.positions.size(); ++a)
        for (std::size_t b = 0; b < a; ++b) {
            CResidue* const p = packed.positions[a].residue;
            CResidue* const q = packed.positions[b].residue;
            if (p->FindInteractionEdge(q) == nullptr) continue;
            for (TRotamer const* const r : p->rotamers)
                for (TRotamer const* const s : q->rotamers) cells.push_back(static_cast<float>(r->GetPairwiseEnergy(s)));
        }
    return cells;
}

TEST(OrderedPairJobs, InteractionGraphIsTheSameWithOneThreadAndWithSeveral) {
    std::vector<std::vector<float>> tables;
    std::vector<std::string> reports;
    for (unsigned const threads : {1u, 6u}) {
        OrderedPairJobs::SetThreads(threads);
        PackedStructure packed("1BJU.pdb");
        ConsoleCapture console;
        packed.Space().ComputeInteractionGraph(nullptr);
        tables.push_back(PairTables(packed));
        std::string const text = console.text();
        reports.push_back(text.substr(text.find("Total number of subrotamer interactions")));
    }
    OrderedPairJobs::SetThreads(0);
    ASSERT_GT(tables[0].size(), 100000u);
    EXPECT_TRUE(tables[0] == tables[1]);
    // Counted on every thread: the worker threads' counts reach the total too.
    EXPECT_EQ(reports[0].substr(0, reports[0].find('\n')), reports[1].substr(0, reports[1].find('\n')));
    EXPECT_EQ(reports[1].rfind("Total number of subrotamer interactions = 0", 0), std::string::npos);
}

}  // namespace
