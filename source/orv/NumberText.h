// Numbers as text, the same in every locale: reading a whole text as a number with its
// range checked, and writing a number as printf's "%f" and "%g" would in the "C" locale,
// also into a fixed-width field that it must fit. Every reader and writer of the
// programs' files goes through these, so that a client's locale (a comma as the decimal
// mark) changes neither what a file means nor what is written into it.
#pragma once

#include <limits>
#include <string>
#include <string_view>

namespace orv::Numbers {

// The values a reader accepts: an interval whose ends may each be included or not.
struct Range {
    double low = -std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::max();
    bool low_included = true;
    bool high_included = true;

    static Range Any() { return {}; }
    static Range AtLeast(double low) { return {low, std::numeric_limits<double>::max(), true, true}; }
    static Range Above(double low) { return {low, std::numeric_limits<double>::max(), false, true}; }
    static Range Between(double low, double high) { return {low, high, true, true}; }

    bool Holds(double value) const;
    // "any number", "at least 0", "above 0", "from 0 to 1", "above 0 and at most 1", ...
    std::string Text() const;
};

// The outcome of reading: the value, or why the text is not one (an empty `error` means
// the value is good). The error reads after the quoted text: "'2,3' is not a number".
template <typename T>
struct Reading {
    T value{};
    std::string error;
    explicit operator bool() const { return error.empty(); }
};

// Reads the whole text as one decimal number: blanks (spaces, tabs, line ends) around it
// are allowed; an optional sign, digits with an optional decimal point, an optional
// exponent. Refused, with the reason in `error`: an empty text, anything else around or
// inside the number ("2abc", "2,3", "0x10"), a number that is not finite ("nan", "inf",
// "1e400"), and one outside `range`.
Reading<double> ReadReal(std::string_view text, Range const& range = Range::Any());

// Reads the whole text as a decimal integer (optional sign, digits only; "010" is ten),
// within [low, high]; refuses "2.0", "1e2", "0x10" and numbers outside the range.
Reading<long long> ReadInteger(std::string_view text, long long low, long long high);

// The number at the start of the text after blanks, as far as it reads as one (also
// "inf" and "nan"); 0 when none does. For lenient readers that take a value's prefix.
double LeadingReal(std::string_view text);

// A text as messages show it: its first 40 characters, each control or non-ASCII byte
// shown as '?' (a NUL byte would end the message, an escape sequence would reach the
// terminal), and "..." after a longer text; Quoted puts it in single quotes.
std::string Shown(std::string_view text);
std::string Quoted(std::string_view text);

// printf's "%.<decimals>f" and "%.<digits>g" in the "C" locale.
std::string Fixed(double value, int decimals);
std::string General(double value, int digits = 6);

// Writes `text` right-aligned into the `width` characters at `field`; false, writing
// nothing, when it is longer than the field.
bool PutField(char* field, std::size_t width, std::string_view text);
// The same for Fixed(value, decimals) and for a whole number.
bool PutFixed(char* field, std::size_t width, double value, int decimals);
bool PutInteger(char* field, std::size_t width, long long value);

}  // namespace orv::Numbers
