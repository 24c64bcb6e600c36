// What a bin of the rotamer library must hold to be used: every record's probability from
// 0 to 1 and its chi angles and their spreads within 180 degrees (spreads not negative),
// and probabilities that sum to 1, none of them 0. The binary library checks each bin when it first reads
// it and the text reader each bin as it closes it, with these same checks, so that a text
// library that converts into a binary one gives no bin that the binary library refuses.
#pragma once

#include <string>

#include "RotLibRecord.h"

namespace RotLibCheck {

// Empty when the record's probability and its first `chis` angles and spreads are in range;
// otherwise the first value out of range, such as "probability 2" or "chi2 190 degrees".
std::string RecordFault(RotamerInfo const& record, int chis);

// Empty when the probabilities of the bin's records, added in their order, sum to 1 within
// 1e-5 and each is above 0; otherwise "sum to <sum>, not 1" or "include 0, ...".
std::string SumFault(RotamerInfo const* bin, int count);

}  // namespace RotLibCheck
