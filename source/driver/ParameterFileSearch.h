// Where Tupex4 finds its parameter file "Tupex4.ini": the file named with -p, else the
// first non-empty one of the current directory, the executable's directory and the
// installation folder; a file there that cannot be read is refused, not passed over.
#pragma once

#include <string>

namespace Tupex4 {

// The parameter file to use; empty, after printing "Can't locate configuration file" with
// the places searched when none is found, or why a file found there cannot be used. A file named with -p is used as given when it is a readable file
// that is not empty, else the message names it and the reason; the search reports the
// file it found. A file that holds none of a parameter file's sections is refused too
// ("gives no parameters"): the run never goes on with the built-in parameters. For every
// program that takes a parameter file as Tupex4 does.
std::string LocateParameterFile(std::string const& given);

}  // namespace Tupex4
