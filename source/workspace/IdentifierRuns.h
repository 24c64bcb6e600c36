// The identifiers a workspace has given to one kind of object, kept as runs of consecutive
// numbers. A workspace asked for an object without an identifier gives it the smallest free
// one from 1; the runs answer that in logarithmic time however the identifiers were taken
// (in order, shuffled, from a file's positions) or given back.
#pragma once

#include <cstdint>
#include <map>

namespace TUPEX {

class IdentifierRuns {
public:
    // The smallest identifier from 1 that no object holds.
    std::uint32_t SmallestFree() const;
    // Marks a free identifier (not 0) as held.
    void Take(std::uint32_t identifier);
    // Marks a held identifier as free again.
    void Free(std::uint32_t identifier);

private:
    // First identifier of each run -> its last.
    std::map<std::uint32_t, std::uint32_t> runs;
};

}  // namespace TUPEX
