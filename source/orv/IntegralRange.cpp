/*
 * Parses a range with one sscanf call and derives last and step from how many integers were read.
 */
#include "IntegralRange.h"

#include <cstdio>

namespace orv::Utilities {

void ReadIntegralRange(char const* text, int& first, int& last, int& step, int& fourth) {
    if (text == nullptr) return;
    int second = last;
    // Skipped separators are not counted and include minus signs: "1-10" gives last 10, step 9.
    int const count = std::sscanf(text, "%i%*[^0-9]%i%*[^0-9]%i%*[^0-9]%i", &first, &second,
                                  &last, &fourth);
    switch (count) {
    case 1:
        last = first;
        step = 1;
        break;
    case 2:
        last = second;
        step = second - first;
        break;
    case 3:
    case 4:
        step = second - first;
        break;
    default:
        break;
    }
}

}  // namespace orv::Utilities
