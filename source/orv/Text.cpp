/*
 * Case conversion, trimming and switch reading on plain C strings. The case functions share one
 * template, and ParseBoolean upper-cases a private copy so that its word search ignores case.
 */
#include "Text.h"

#include <cctype>

#include "CmnDef.h"

namespace orv {

namespace {
// The destination needs room for the text and its NUL. It may be the source itself, since each
// character is read before its place is written. The cast to unsigned char is required: the C
// functions are undefined for negative values other than EOF.
template <int (*Convert)(int)>
char* ConvertCopy(char const* source, char* destination) {
    char* out = destination;
    for (; *source != '\0'; ++source, ++out)
        *out = static_cast<char>(Convert(static_cast<unsigned char>(*source)));
    *out = '\0';
    return destination;
}
}  // namespace

char* ToUpper(char const* source, char* destination) {
    return ConvertCopy<std::toupper>(source, destination);
}
char* ToLower(char const* source, char* destination) {
    return ConvertCopy<std::tolower>(source, destination);
}
char* ToUpper(char* text) { return ConvertCopy<std::toupper>(text, text); }
char* ToLower(char* text) { return ConvertCopy<std::tolower>(text, text); }
char ToUpper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
char ToLower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string_view WithoutOuterBlanks(std::string_view text) {
    std::size_t const first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    // For "  a b " first is 2 and the last non-blank is 4, so three characters, "a b", remain. The
    // view shares the caller's characters.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool ParseBoolean(char const* text) {
    constexpr std::size_t kLongestRead = 100;
    char value[kLongestRead + 1] = {};
    // strncpy adds no NUL when it cuts a text, so the zeroed extra byte ends it.
    std::strncpy(value, text, kLongestRead);
    ToUpper(value);
    for (char const* word : {"OFF", "NO", "FALSE", "DISABLE", "-"})
        if (std::strstr(value, word) != nullptr) return false;
    for (char const* word : {"ON", "YES", "TRUE", "ENABLE", "+"})
        if (std::strstr(value, word) != nullptr) return true;
    ORV_RAISE("CmnDef", "A boolean value has not been recognized in \"" << value << "\"");
}

char* RemoveTrailingWhitespaces(char*, char const*) { ORV_NOT_IMPLEMENTED("CmnDef"); }

}  // namespace orv
