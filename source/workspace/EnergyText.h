// The text of an energy in the interaction-graph files: the value printed with a printf
// format, a value that rounds to zero from below shown without its minus sign.
#pragma once

#include <string>

namespace TUPEX {

// Prints the value with the format (one floating-point conversion); "-0.000" in the result
// loses its minus sign to a blank, so the width stays that of any other value.
std::string EnergyText(char const* format, double value);

}  // namespace TUPEX
