// Reading a range of integers such as "5", "1-10" or "1,3,11" (first, second, last).
#pragma once

namespace orv::Utilities {

// Reads up to four integers (decimal, octal with a leading 0, hexadecimal with 0x)
// separated by runs of non-digits. One integer n gives the range n..n step 1; two give
// first..second with step second - first; three or four give first..third with step
// second - first, the fourth going to `fourth`. Without any integer nothing changes.
void ReadIntegralRange(char const* text, int& first, int& last, int& step, int& fourth);

}  // namespace orv::Utilities
