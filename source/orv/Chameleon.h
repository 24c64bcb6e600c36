// The value type of the INI reader: a text that converts to and from a number.
// Every parameter is kept as the text the file held; numbers are read from it on demand,
// and written into it, the same way in every locale.
#pragma once

#include <string>

class Chameleon {
public:
    Chameleon(char const* text);
    Chameleon(std::string text);
    Chameleon(double value);
    Chameleon(Chameleon const&) = default;

    Chameleon& operator=(Chameleon const&) = default;
    Chameleon& operator=(std::string const& text);
    // Writes the number as a default-formatted output stream does (6 significant digits).
    Chameleon& operator=(double value);

    operator std::string() const { return text_; }
    // The longest numeric prefix of the text after leading blanks; 0 when there is none.
    // A decimal point is always ".", whatever the process's locale.
    operator double() const;

private:
    std::string text_;
};
