// Warnings about input that is read (a malformed or too long PDB line, an unknown
// residue type). The program's own console keeps them on the standard error stream;
// a client that installed a print function of its own receives them through it.
#pragma once

#include <string_view>

namespace Chemistry {

// On the standard error stream while the console print function is the C library's
// printf; otherwise through the print function, in the warning colour.
void PrintInputWarning(std::string_view text);

}  // namespace Chemistry
