// Sub-rotamers: one rotamer spread into a weighted grid of nearby rotamers around
// its chi angles, used to refine a solution between optimisation rounds.
#pragma once

#include "TupexEx.h"

#include <cstddef>

// Spread thresholds (degrees) per chi position counted from the end of the side chain
// (1 = its last chi; index 0 unused).
namespace SubrotThresholds {
namespace Refinement {
extern float const lo[6];
extern float const hi[6];
}  // namespace Refinement
}  // namespace SubrotThresholds

// The largest number of sub-rotamers of one rotamer: five points on each of four chis.
inline constexpr std::size_t kMaxSubrotamers = 625;

// Writes the sub-rotamers of `base` whose summed grid offsets stay within maxDev,
// their probabilities scaled to sum to the base probability; returns their number
// (at least 1; at most 625). Null thresholds mean lower 0 and upper 888.
unsigned short DeriveSubrotamers(TUPEX::ResRotInfo* out, TUPEX::ResRotInfo const& base,
                                 unsigned char maxDev, float const* lo, float const* hi);

// As above, into an array of `capacity` records; a derivation that would write more
// raises "Buffer overflow: too many sub-rotamers" before writing past the array.
unsigned short DeriveSubrotamers(TUPEX::ResRotInfo* out, std::size_t capacity,
                                 TUPEX::ResRotInfo const& base, unsigned char maxDev,
                                 float const* lo, float const* hi);
