// What a bin of the rotamer library must hold to be used: every record's probability from
// 0 to 1 and its chi angles and their spreads within 180 degrees (spreads not negative),
// and probabilities that sum to 1, none of them 0. The binary library checks each bin when it first reads
// it and the text reader each bin as it closes it, with these same checks, so that a text
// library that converts into a binary one gives no bin that the binary library refuses.
// What a whole library must hold for every residue a run may meet: every bin of every
// residue type with side-chain angles, each listing the same rotamers, and no more
// rotamers per bin than a residue takes; the converter to the binary library checks it.
#pragma once

#include <string>

#include "RotLib.h"
#include "RotLibRecord.h"

namespace RotLibCheck {

// Empty when the record's probability and its first `chis` angles and spreads are in range;
// otherwise the first value out of range, such as "probability 2" or "chi2 190 degrees".
std::string RecordFault(RotamerInfo const& record, int chis);

// Empty when the probabilities of the bin's records, added in their order, sum to 1 within
// 1e-5 and each is above 0; otherwise "sum to <sum>, not 1" or "include 0, ...".
std::string SumFault(RotamerInfo const* bin, int count);

// The most rotamers of one bin that a residue takes (a library with more of a type is
// refused when a residue of that type is given its rotamers).
constexpr int kMostRotamersPerBin = 181;

// Empty when the library holds every bin of the residue types ARG to VAL, each bin of a
// type listing the same rotamers (by their numbers, r1 to r4) once each, as interpolation
// between bins needs, with at most kMostRotamersPerBin of them; otherwise the first fault,
// naming the type and the bin, such as "has no rotamers of VAL at phi -60, psi -40 (the
// bin is missing)".
std::string LibraryFault(RotamerLibrary const& library);

}  // namespace RotLibCheck
