#include "UndefinedNumbers.h"

#include <new>

namespace orv {

unsigned char const* get_ffChunk() {
    // Allocated once and never freed: values marked undefined may be tested at any
    // point of start-up or exit.
    static unsigned char const* const chunk = [] {
        auto* block = new unsigned char[kFfChunkSize];
        std::memset(block, 0xFF, kFfChunkSize);
        return block;
    }();
    return chunk;
}

namespace {
// Creates the block during start-up, before anything is marked with it.
[[maybe_unused]] unsigned char const* const startup_chunk = get_ffChunk();
}  // namespace

}  // namespace orv
