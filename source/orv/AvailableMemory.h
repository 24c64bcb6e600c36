// How much memory the system reports as free; it bounds the optimizer's table sizes.
#pragma once

#include <cstdint>

namespace orv::Utilities {

// Free, shared and buffer memory in bytes, as sysinfo reports it; amounts of 4 GiB and
// more give the largest 32-bit value. A failing sysinfo raises an error text.
std::uint32_t GetAvailableMemory();

// (free + shared + buffer) × unit, computed without overflow and capped at the largest
// 32-bit value.
std::uint32_t SaturatedMemoryBytes(std::uint64_t free_units, std::uint64_t shared_units,
                                   std::uint64_t buffer_units, std::uint64_t unit_size);

}  // namespace orv::Utilities
