// Recognising undefined numbers. The program marks a value as undefined either with
// the canonical quiet NaN of its type or by filling its bytes with 0xFF; both encodings,
// as well as any NaN or infinity, count as undefined.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace orv {

// The process-wide block of 64512 bytes of 0xFF: copy its bytes over a field or record
// to mark it undefined. It bounds the size of the largest value that can be tested.
inline constexpr std::size_t kFfChunkSize = 63 * 1024;
unsigned char const* get_ffChunk();

// The canonical quiet NaN of a floating type (float 0x7fc00000, double
// 0x7ff8000000000000, the 80-bit long double with sign 0, exponent 0x7fff and the two top
// mantissa bits set); bytes beyond the value's own (the padding of long double) are zero.
template <typename T>
T MakeNaN() {
    static_assert(std::is_floating_point_v<T>);
    unsigned char bytes[sizeof(T)] = {};
    if constexpr (std::is_same_v<T, float>) {
        std::uint32_t const bits = 0x7fc00000u;
        std::memcpy(bytes, &bits, sizeof bits);
    } else if constexpr (std::is_same_v<T, double>) {
        std::uint64_t const bits = 0x7ff8000000000000ull;
        std::memcpy(bytes, &bits, sizeof bits);
    } else {
        static_assert(sizeof(T) >= 10, "long double is expected in the 80-bit extended format");
        std::uint64_t const mantissa = 0xC000000000000000ull;
        std::uint16_t const sign_exponent = 0x7fff;
        std::memcpy(bytes, &mantissa, sizeof mantissa);
        std::memcpy(bytes + 8, &sign_exponent, sizeof sign_exponent);
    }
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

// True for NaN, infinity, the canonical quiet NaN pattern and the all-0xFF pattern.
template <typename T>
bool isNaN(T x) {
    static_assert(std::is_floating_point_v<T>);
    if (std::isnan(x) || std::isinf(x)) return true;
    static T const canonical = MakeNaN<T>();
    if (std::memcmp(&x, &canonical, sizeof(T)) == 0) return true;
    return std::memcmp(&x, get_ffChunk(), sizeof(T)) == 0;
}

template <typename T>
bool isDefined(T x) {
    return !isNaN(x);
}

}  // namespace orv
