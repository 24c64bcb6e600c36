// Coordinates as the model files of qova carry them: rounded to three
// decimals in single precision and written in a field of eight columns that
// the outside programs read by position.
#pragma once

#include <string>

namespace qova {

// Rounds to three decimals in single precision, halves away from zero.
float rndup(float x);

// The float as a text stream writes it, padded to three decimals and to eight columns.
// A text longer than the eight columns stops the run (RunStopped): the readers of the
// model take every later column by position.
std::string coordinate_field(float value);

// Why the coordinate written as `text` cannot be written into a model.
std::string unwritable_coordinate(const std::string& text);

}  // namespace qova
