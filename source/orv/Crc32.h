// The CRC-32 of a run of bytes (the polynomial of zlib, PNG and Ethernet, reflected, with
// the initial and final inversion): a check value that changes with every change of up
// to four neighbouring bytes, used to find damage in a file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orv {

// `previous` is the CRC-32 of the bytes before these (0 for none), so that a long run can
// be checked piece by piece.
std::uint32_t Crc32(void const* data, std::size_t size, std::uint32_t previous = 0);

}  // namespace orv
