// Process-wide record of tracked heap blocks and the leak report written from it.
// The optimizer registers its large blocks here; blocks still recorded are listed
// in a "MemoryLeaks_" text file at exit or whenever a caller asks for a report.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orv {

// One tracked block: where it was allocated and how large it is.
// The file text is not copied: callers pass a literal.
struct MemAllocInfo {
    char const* file;
    std::uint32_t line;
    std::uint32_t size;
};

// Records a block; a block already recorded gets the new record.
void AddMemoryTrack(void* block, std::uint32_t size, char const* file, std::uint32_t line);

// Forgets a block; true when it was recorded.
bool RemoveMemoryTrack(void* block);

// Forgets the block, then frees it with the C library.
void TracingMemFree(void* block);

// realloc that moves the record to the new block. A failed resize leaves the old block
// recorded; a resize to 0 bytes that released the block removes its record.
void* TracingMemRealloc(void* block, std::size_t size, char const* file, std::uint32_t line);

// Names the file of the exit report (at most 1023 characters are kept).
void SetUnfreedMemFile(char const* name);

// Writes one line per recorded block, a separator and the total to the file at path
// (appended or replacing it) and returns the number of records found. Nothing is
// written when no block is recorded. With clear set, the records are dropped afterwards.
std::uint32_t DumpUnfreedMemory(char const* path, bool append, bool clear);

}  // namespace orv
