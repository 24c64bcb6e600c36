// One value of the parameter file read the way the engine uses it: a number through the
// checked conversion that is the same in every locale, finite and within the range the
// engine can use, or a switch that is exactly one of its words. A value that is refused
// raises an error text naming the file, the line, the key, the value and what the key
// accepts, so that a typo stops the run before anything is loaded instead of giving
// another model.
#pragma once

#include "NumberText.h"

#include <string>

class ConfigFile;

namespace TUPEX::Parameters {

// The number the key holds, or `fallback` when the file does not set it (stored under the
// key with six significant digits, as the INI reader keeps a number). The text up to an
// end-of-line comment ("#" or ";") must be one number within `range`; a key given on
// several lines has the value of the last, and every line's value must be such a number.
double Number(ConfigFile& file, std::string const& section, std::string const& key, double fallback,
              orv::Numbers::Range const& range);

// The switch the key holds: after an end-of-line comment is cut, one of ON, YES, TRUE,
// ENABLE, + or OFF, NO, FALSE, DISABLE, - (in any case), on every line that gives the key
// (the last one is used). A null `fallback` makes the key required: a file without it is
// refused.
bool Switch(ConfigFile& file, std::string const& section, std::string const& key, char const* fallback);

// Raises the refusal of the key's value, with why it is refused and what is accepted
// (left out when empty).
[[noreturn]] void Refuse(ConfigFile const& file, std::string const& section, std::string const& key,
                         std::string const& reason, std::string const& accepted);
// The same for the value given on one line of the file (0: no line, a default).
[[noreturn]] void RefuseLine(ConfigFile const& file, int line, std::string const& section, std::string const& key,
                             std::string const& reason, std::string const& accepted);

}  // namespace TUPEX::Parameters
