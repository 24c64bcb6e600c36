// The best exclusion combination of one tree node for every key of its intersection.
// Each entry takes the narrowest unsigned width (1, 2, 4 or 8 bytes) that holds every
// combination index of the node and one more value for "none": most nodes search fewer
// than 65535 combinations, so their tables need two bytes a key instead of eight.
#pragma once

#include <cstdint>

namespace orv::Graphs {

class ArgminTable {
public:
    ArgminTable() = default;
    ~ArgminTable();
    ArgminTable(ArgminTable const&) = delete;
    ArgminTable& operator=(ArgminTable const&) = delete;

    // Drops the entries, then makes `keys` of them, wide enough for the indices
    // 0 .. combinations - 1. Raises the allocation error when the room can't be had.
    void Reshape(std::int64_t keys, double combinations);

    // Stores a combination index, or -1 for none.
    void Set(std::int64_t key, std::int64_t combination);
    // The stored index, -1 for none.
    std::int64_t operator[](std::int64_t key) const;

    std::int64_t size() const { return keys_; }
    // Bytes per entry.
    unsigned Width() const { return width_; }

    // The width of the entries of a node searching that many combinations.
    static unsigned WidthFor(double combinations);

private:
    unsigned char* data_ = nullptr;
    std::int64_t keys_ = 0;
    unsigned width_ = 0;
};

}  // namespace orv::Graphs
