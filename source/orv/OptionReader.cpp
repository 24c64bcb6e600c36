/*
 * Walks the argument vector letter by letter; opt_index and opt_char_pos hold the place between
 * calls. ReadNext is the single step: it finds the letter in the option string, and the number of
 * colons after it decides where an argument is sought. Given a usage callback, the constructor
 * runs that walk once to fill options_map, then rewinds so that the caller can walk again. The two
 * lookup operators read that map, so they need the pre-scan to have run.
 */
#include "OptionReader.h"

#include "CmnDef.h"

#include <cstdlib>
#include <cstring>

namespace orv::Utilities {

namespace {

// The entry of `options_map` for an option given without argument: an address no
// argument text can have.
char const kGivenWithoutArgument = 0;

int ColonsAfter(char const* letter_entry) {
    // In "ab:c::" this gives 0 for a, 1 for b and 2 for c; the terminator ends the count.
    int count = 0;
    while (letter_entry[1 + count] == ':') ++count;
    return count;
}

void PrintError(char const* format, char const* program, int letter) {
    Color::Scope colour(159);
    get_printf_ptr()(format, program, letter);
}

}  // namespace

OptionReader::OptionReader(int argc, char const* const* argv, char const* letters,
                           UsageFunction usage)
    : argc_(argc), argv_(argv), letters_(letters), usage_(usage) {
    if (usage_ == nullptr) return;
    PreScan();
    opt_index = 1;
    opt_char_pos = 1;
}

char const* OptionReader::FindLetter(int letter) const {
    // ':' only marks arguments, and the terminator is no letter.
    if (letter <= 0 || letter == ':') return nullptr;
    return std::strchr(letters_, letter);
}

void OptionReader::StepOverLetter(char const* current) {
    ++opt_char_pos;
    if (current[opt_char_pos] == '\0') {
        ++opt_index;
        opt_char_pos = 1;
    }
}

bool OptionReader::ReadNext() {
    // A bad option gives '?' and still returns true, so a caller's loop goes on and has to test
    // opt_symbol itself.
    opt_symbol = ReadOption();
    return opt_symbol != -1;
}

int OptionReader::ReadOption() {
    opt_argument = nullptr;
    if (opt_index >= argc_) return -1;
    char const* current = argv_[opt_index];
    // The index stays on this word, so after the last read opt_index names the first operand;
    // after "--" it names the word behind it.
    if (current[0] != '-') return -1;
    if (std::strcmp(current, "--") == 0) {
        ++opt_index;
        opt_char_pos = 1;
        return -1;
    }
    // Going through unsigned char keeps bytes above 127 positive, so none can be mistaken for the
    // -1 that ends the options.
    int const letter = static_cast<unsigned char>(current[opt_char_pos]);
    // Reached for a lone "-", which stays unread as an operand.
    if (letter == 0) {
        opt_char_pos = 1;
        return -1;
    }
    char const* letter_entry = FindLetter(letter);
    if (letter_entry == nullptr) {
        PrintError("%s: illegal option -- %c\n", argv_[0], letter);
        opt_error_symbol = letter;
        StepOverLetter(current);
        return '?';
    }
    switch (ColonsAfter(letter_entry)) {
    case 0:
        StepOverLetter(current);
        return letter;
    case 1:
        // In "-ofile" the rest of the word, "file", is the argument, even where its characters are
        // option letters too.
        if (current[opt_char_pos + 1] != '\0') {
            opt_argument = current + opt_char_pos + 1;
            ++opt_index;
            opt_char_pos = 1;
            return letter;
        }
        if (opt_index + 1 >= argc_) {
            StepOverLetter(current);
            PrintError("%s: option requires an argument -- %c\n", argv_[0], letter);
            opt_error_symbol = letter;
            return '?';
        }
        // The next word is taken whatever it looks like: "-o -v" gives o the argument "-v".
        opt_argument = argv_[opt_index + 1];
        opt_index += 2;
        opt_char_pos = 1;
        return letter;
    case 2:
        // An optional argument must be attached; in "-o file" the argument stays null and "file"
        // is left as the next word.
        if (current[opt_char_pos + 1] != '\0') opt_argument = current + opt_char_pos + 1;
        ++opt_index;
        opt_char_pos = 1;
        return letter;
    default:
        StepOverLetter(current);
        opt_error_symbol = '?';
        return '?';
    }
}

void OptionReader::PreScan() {
    try {
        while (ReadNext()) {
            ORV_ASSERT_AS(0 < opt_symbol && opt_symbol < static_cast<int>(options_map.size()),
                          "0 < opt_symbol && opt_symbol < sizeof( options_map )", "System",
                          "Invalid option: opt_symbol = " << opt_symbol);
            char const* letter_entry = FindLetter(opt_symbol);
            // A bad option arrives as '?', whose code 63 passes the range check; it is refused
            // here, provided the option letters do not list '?' themselves.
            ORV_ASSERT_AS(letter_entry != nullptr, "opt_pos != NULL", "System",
                          "Integrity fault in option reader");
            // A repeated option overwrites its entry, so the last one counts.
            options_map[opt_symbol] = ColonsAfter(letter_entry) > 0 ? opt_argument : &kGivenWithoutArgument;
        }
    } catch (char const* text) {
        {
            // The inner block ends this colour before the usage text is printed.
            Color::Scope colour(159);
            get_printf_ptr()("\n%s\n", text);
        }
        usage_();
        throw;
    } catch (...) {
        {
            Color::Scope colour(159);
            get_printf_ptr()("\nError accured during options parsing\n");
        }
        usage_();
        throw;
    }
}

void OptionReader::CopyArgument(char* buffer, std::size_t capacity) const {
    char const* argument = opt_argument != nullptr ? opt_argument : "";
    std::size_t const length = std::strlen(argument);
    // Equality is refused too, because the NUL needs a place: a buffer of 8 holds 7 characters.
    if (length >= capacity)
        ORV_RAISE("System", "Argument of option '-" << static_cast<char>(opt_symbol) << "' is "
                                                   << length << " characters long; at most "
                                                   << capacity - 1 << " fit");
    std::memcpy(buffer, argument, length + 1);
}

void OptionReader::CallUsage() const {
    if (usage_ == nullptr) return;
    Color::Scope colour(33);
    usage_();
}

char const* OptionReader::operator[](char letter) const {
    if (FindLetter(static_cast<unsigned char>(letter)) == nullptr) {
        CallUsage();
        ORV_RAISE("System", "\nOption '-" << letter << "' is unknown\n");
    }
    return options_map[static_cast<unsigned char>(letter)];
}

char const* OptionReader::operator()(char letter) const {
    char const* entry = (*this)[letter];
    // An empty argument, as in -o "", counts as missing.
    if (entry != nullptr && entry != &kGivenWithoutArgument && entry[0] != '\0') return entry;
    CallUsage();
    {
        // The block restores the colour before std::exit, which does not destroy the local objects
        // of the functions still running.
        Color::Scope colour(159);
        get_printf_ptr()("\nMandatory argument '-%c' is missing\n", letter);
    }
    std::exit(33);
}

}  // namespace orv::Utilities
