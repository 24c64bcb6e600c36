// Reader of single-letter command-line options in the classic getopt manner: options
// begin with "-", letters without argument may share one "-", and a letter's argument
// is attached to it or is the next word. Reading stops at the first non-option word.
#pragma once

#include <array>
#include <cstddef>

namespace orv::Utilities {

class OptionReader {
public:
    using UsageFunction = void (*)();

    // `letters`: a letter followed by ":" takes a required argument, by "::" an optional
    // attached one; three or more ":" make the letter always rejected. With a usage
    // callback every option is pre-scanned into `options_map`, and any bad option
    // calls the callback and raises an error text out of the constructor.
    OptionReader(int argc, char const* const* argv, char const* letters,
                 UsageFunction usage = nullptr);

    // Reads the next option into `opt_symbol` and `opt_argument`; false at the end.
    bool ReadNext();

    // Copies the argument of the option read last into `buffer`, NUL included; an
    // argument that does not fit raises an error text and leaves the buffer untouched.
    template <std::size_t N>
    void operator>>(char (&buffer)[N]) const {
        CopyArgument(buffer, N);
    }
    void CopyArgument(char* buffer, std::size_t capacity) const;

    // After a pre-scan: null for a letter not given, the argument text, or a marker
    // (not a valid text) for a letter given without argument. Unknown letters raise.
    char const* operator[](char letter) const;
    // The non-empty argument of a mandatory option; ends the process with status 33
    // when the option or its argument is missing.
    char const* operator()(char letter) const;

    // The argument of the option read last, pointing into the argument vector; null
    // for an option without one.
    char const* opt_argument = nullptr;
    // The letter read last; -1 at the end of the options, '?' for a bad option.
    int opt_symbol = 0;
    // Index of the argument to examine next.
    int opt_index = 1;
    // The letter of the last bad option ('?' for a letter with too many ':').
    int opt_error_symbol = 0;
    // Position of the next letter within the current argument.
    int opt_char_pos = 1;
    std::array<char const*, 256> options_map{};

private:
    int ReadOption();
    void PreScan();
    void StepOverLetter(char const* current);
    void CallUsage() const;
    // The letter's place in the option letters (followed by its colons), or null.
    char const* FindLetter(int letter) const;

    int argc_;
    char const* const* argv_;
    char const* letters_;
    UsageFunction usage_;
};

}  // namespace orv::Utilities
