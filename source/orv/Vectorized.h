// Reading a fixed count of numbers from a text, each conversion continuing where the
// previous one stopped (the rows of fixed-column records).
#pragma once

#include <cstdio>
#include <cstring>

#include "CmnDef.h"

namespace orv::Vectorized {

// Reads n values with the scanf conversion `conversion` (e.g. "%lf") into destination
// and returns the number of characters consumed. A value that cannot be converted raises
// an error text whose message is the rest of the text from that value on; the values
// before it are already stored.
template <typename T, typename Count>
unsigned Read(char const* text, char const* conversion, T* destination, Count n) {
    // The conversion and the appended "%n" must fit the 32-character format buffer.
    ORV_ASSERT(std::strlen(conversion) <= 29, "CmnDef", "Scan conversion too long: " << conversion);
    char frmt_n[32];
    std::snprintf(frmt_n, sizeof frmt_n, "%s%%n", conversion);
    if (n <= 0) return 0;
    char const* read_buf = text;
    T* src_vec = destination;
    for (Count i = 0; i < n; ++i, ++src_vec) {
        int consumed = 0;
        ORV_ASSERT_AS(std::sscanf(read_buf, frmt_n, src_vec, &consumed) == 1,
                      "sscanf( read_buf, frmt_n, src_vec, &n ) == 1", "CmnDef", read_buf);
        read_buf += consumed;
    }
    return static_cast<unsigned>(read_buf - text);
}

}  // namespace orv::Vectorized
