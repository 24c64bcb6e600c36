// Warnings about input that is read (a malformed or too long PDB line, an unknown
// residue type), printed in the warning colour: the program's own console puts them on
// the standard error stream; a client that installed a print function of its own
// receives them through it.
#pragma once

#include <string_view>

namespace Chemistry {

// Through the console print function, in the warning colour.
void PrintInputWarning(std::string_view text);

}  // namespace Chemistry
