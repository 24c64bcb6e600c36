// The segment id of a PDB atom line. Simulation packages write one in columns 73-76 to
// tell chains apart where the chain column is blank, and any characters serve (PROA, P_A,
// P-1, W+1); docking tools write a receptor's partial charge across columns 71-76 instead
// (" 0.520", "-0.352", "+.520"), which is no segment id. Both programs read the columns by
// this one rule.
#pragma once

#include <string_view>

namespace orv {

// Columns 73-76 of `line` (given without its line end) as they stand, cut at the line's
// end; empty when the line is shorter or when columns 71-76 hold a decimal number with its
// point, signed or not (a docking charge). Blanks around the id are kept.
std::string_view SegmentIdColumns(std::string_view line);

}  // namespace orv
