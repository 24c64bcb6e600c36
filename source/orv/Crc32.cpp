/*
 * Computes a CRC-32 one byte at a time, using a table built at compile time whose entries each
 * hold the result of eight single-bit steps.
 */
#include "Crc32.h"

#include <array>

namespace orv {

namespace {

constexpr std::array<std::uint32_t, 256> MakeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

}  // namespace

std::uint32_t Crc32(void const* data, std::size_t size, std::uint32_t previous) {
    auto const* bytes = static_cast<unsigned char const*>(data);
    // Undoes the previous piece's final inversion to resume its register; 0 gives all ones.
    std::uint32_t crc = previous ^ 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) crc = kTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

}  // namespace orv
