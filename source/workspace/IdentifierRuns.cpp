/*
 * Keeps the held identifiers as disjoint runs that never touch, merging on take and splitting on
 * free, so the number after a first run starting at 1 is free.
 */
#include "IdentifierRuns.h"

#include <iterator>

namespace TUPEX {

std::uint32_t IdentifierRuns::SmallestFree() const {
    if (runs.empty() || runs.begin()->first > 1) return 1;
    return runs.begin()->second + 1;
}

void IdentifierRuns::Take(std::uint32_t identifier) {
    auto next = runs.upper_bound(identifier);
    // Subtracting from next->first, which exceeds identifier, cannot wrap around, while identifier
    // + 1 could.
    bool const joinsNext = next != runs.end() && next->first - 1 == identifier;
    if (next != runs.begin()) {
        auto const previous = std::prev(next);
        if (previous->second + 1 == identifier) {
            if (joinsNext) {
                // With runs 1-2 and 4-6, taking 3 leaves the single run 1-6.
                previous->second = next->second;
                runs.erase(next);
            } else {
                previous->second = identifier;
            }
            return;
        }
    }
    std::uint32_t const last = joinsNext ? next->second : identifier;
    if (joinsNext) runs.erase(next);
    runs.emplace(identifier, last);
}

void IdentifierRuns::Free(std::uint32_t identifier) {
    auto const after = runs.upper_bound(identifier);
    if (after == runs.begin()) return;
    auto const run = std::prev(after);
    if (run->second < identifier) return;
    // Saved before the run is erased or shortened: freeing 3 from 1-5 leaves 1-2 and 4-5.
    std::uint32_t const last = run->second;
    if (run->first == identifier)
        runs.erase(run);
    else
        run->second = identifier - 1;
    if (identifier != last) runs.emplace(identifier + 1, last);
}

}  // namespace TUPEX
