// The text of an energy in the interaction-graph files: the value with a fixed number of
// decimals, the same in every locale, a value that rounds to zero from below shown
// without its minus sign.
#pragma once

#include <string>

namespace TUPEX {

// The value with `decimals` decimals, right-aligned in at least `width` characters (a
// wider value takes the room it needs, as printf's "%<width>.<decimals>f" would); "-0.000"
// loses its minus sign to a blank, so the width stays that of any other value.
std::string EnergyText(double value, int width, int decimals);

}  // namespace TUPEX
