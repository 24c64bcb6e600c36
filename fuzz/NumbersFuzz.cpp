// Numeric text: the first byte gives how many numbers to read (up to 8, or none), the
// rest is the text they are read from, one after the other, as the scale rows are read.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzInput.h"
#include "Vectorized.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    if (size == 0) return 0;
    int const count = static_cast<int>(data[0] % 10) - 1;
    fuzz::Text const text(data + 1, size - 1);
    double values[8];
    try {
        unsigned const consumed = orv::Vectorized::Read<double, int>(text.c_str(), "%lf", values, count);
        if (consumed > std::strlen(text.c_str())) __builtin_trap();
    } catch (char const*) {
    }
    return 0;
}
