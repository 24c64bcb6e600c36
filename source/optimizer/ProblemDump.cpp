/*
 * Checks that an optimizer problem is symmetric and, on request, prints it as text. Both entry
 * points share one walk over the interacting object pairs, which compares the energies of the two
 * directions and hands them to a visitor: an empty one for the plain check, a printing one for the
 * dump. Objects come as an array ended by a null pointer.
 */
#include "ProblemDump.h"

#include "CmnDef.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Collects the indices with a positive status in rising order; zero ends the list and a negative
// status skips one index. Statuses 1, -1, 1, 0 give indices 0 and 2.
std::vector<unsigned short> ActiveRotamers(void* object, Vumi::SelfEnergyFn selfEnergy) {
    std::vector<unsigned short> active;
    // The counter is wider than the index: an unsigned short would wrap from 65535 to 0 and never
    // reach the limit.
    for (std::uint32_t i = 0; i < 0x10000; ++i) {
        signed char const status = selfEnergy(object, static_cast<unsigned short>(i), nullptr);
        if (status == 0) break;
        if (status > 0) active.push_back(static_cast<unsigned short>(i));
    }
    return active;
}

// Walks every interacting pair (A at a, B at b <= a), checks its reverse and mirrored
// energies, and hands each checked energy to `visit` (row by row) when given.
template <typename Visit>
void WalkPairs(void* const* objects, Vumi::SelfEnergyFn selfEnergy, Vumi::PairLookupFn pairLookup,
               Visit&& visit) {
    for (std::size_t a = 0; objects[a] != nullptr; ++a) {
        // Stopping at b == a meets each unordered pair once and includes an object with itself, so
        // three objects give six lookups.
        for (std::size_t b = 0; b <= a; ++b) {
            void const* data = nullptr;
            Vumi::PairEnergyFn const clsn_func = pairLookup(objects[a], objects[b], &data);
            if (clsn_func == nullptr) continue;
            void const* reversedData = nullptr;
            Vumi::PairEnergyFn const rev_clsn_func = pairLookup(objects[b], objects[a], &reversedData);
            ORV_ASSERT(rev_clsn_func != NULL, "Vumi", "Reversed interaction edge is misssing");
            auto const rowsOf = ActiveRotamers(objects[a], selfEnergy);
            auto const columnsOf = ActiveRotamers(objects[b], selfEnergy);
            visit.Begin(a, b);
            for (unsigned short x : rowsOf) {
                visit.Row();
                for (unsigned short y : columnsOf) {
                    float const e_ab = clsn_func(data, x, y);
                    // The reverse function takes the indices swapped, as its first object is this
                    // pair's second. The comparison is exact, so both directions must yield equal
                    // floats without any tolerance.
                    float const e_ba = rev_clsn_func(reversedData, y, x);
                    ORV_ASSERT(e_ab == e_ba, "Vumi", "Interaction edge is not symmetric");
                    visit.Value(e_ab);
                }
            }
            visit.End();
        }
    }
}

struct NoVisit {
    void Begin(std::size_t, std::size_t) {}
    void Row() {}
    void Value(float) {}
    void End() {}
};

struct FileVisit {
    std::FILE* file;
    void Begin(std::size_t a, std::size_t b) { std::fprintf(file, "%i - %i\n{", static_cast<int>(a), static_cast<int>(b)); }
    void Row() { std::fputs("\n\t", file); }
    void Value(float e) { std::fprintf(file, " %11.4f", e); }
    void End() { std::fputs("\n}\n", file); }
};

}  // namespace

int VerifySymmetry(void* const* objects, Vumi::SelfEnergyFn selfEnergy, Vumi::PairLookupFn pairLookup) {
    if (objects == nullptr) return 1;
    WalkPairs(objects, selfEnergy, pairLookup, NoVisit{});
    return 1;
}

int WriteGraph(void* const* objects, Vumi::SelfEnergyFn selfEnergy, Vumi::PairLookupFn pairLookup) {
    // The pointer closes the file on every return and when an exception leaves the walk; it skips
    // fclose when fopen gave null.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen("VuGraph.pwi", "wt"), &std::fclose);
    if (file == nullptr) return 0;
    if (objects != nullptr) {
        for (std::size_t a = 0; objects[a] != nullptr; ++a) {
            // Same index rules as ActiveRotamers, so the n-th number on an object's line belongs
            // to the n-th row or column of its tables.
            for (std::uint32_t i = 0; i < 0x10000; ++i) {
                float energy = 0;
                signed char const status = selfEnergy(objects[a], static_cast<unsigned short>(i), &energy);
                if (status == 0) break;
                if (status > 0) std::fprintf(file.get(), " %11.5f", energy);
            }
            std::fputs("\n", file.get());
        }
    }
    std::fputs("\n", file.get());
    if (objects != nullptr) WalkPairs(objects, selfEnergy, pairLookup, FileVisit{file.get()});
    return 1;
}
