/*
 * Reduces the kernel's sysinfo counts to one 32-bit byte figure, with the arithmetic kept apart
 * from the system call.
 */
#include "AvailableMemory.h"

#include "CmnDef.h"

#include <sys/sysinfo.h>

#include <limits>

namespace orv::Utilities {

std::uint32_t SaturatedMemoryBytes(std::uint64_t free_units, std::uint64_t shared_units,
                                   std::uint64_t buffer_units, std::uint64_t unit_size) {
    constexpr std::uint32_t kLargest = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t units = 0;
    std::uint64_t bytes = 0;
    // Any overflow on the way means the true amount is beyond the cap. With 4096-byte units,
    // 1048575 units give 4294963200, while 1048576 reach 2^32 and are capped.
    if (__builtin_add_overflow(free_units, shared_units, &units) ||
        __builtin_add_overflow(units, buffer_units, &units) ||
        __builtin_mul_overflow(units, unit_size, &bytes) || bytes > kLargest)
        return kLargest;
    return static_cast<std::uint32_t>(bytes);
}

std::uint32_t GetAvailableMemory() {
    struct sysinfo si {};
    ORV_ASSERT_AS(0 == sysinfo(&si), "0 == sysinfo( & si )", "Kernel",
                  "Failed to get system information");
    return SaturatedMemoryBytes(si.freeram, si.sharedram, si.bufferram, si.mem_unit);
}

}  // namespace orv::Utilities
