// A string stream for the library's own texts (messages, warnings, error texts): it writes
// numbers as the C locale does, whatever locale the process put in force for C++ streams
// (std::locale::global), so that what the library says reads the same in every program
// that links it. The C library's formatting is kept to the C locale by each interface
// call itself (uselocale, for the calling thread).
#pragma once

#include <locale>
#include <sstream>

namespace orv {

class TextStream : public std::ostringstream {
public:
    TextStream() { imbue(std::locale::classic()); }
};

}  // namespace orv
