// Small text helpers: case conversion, blanks around a text, reading a switch value such
// as "on" or "disable", and the C-string order used by maps keyed on literal texts.
#pragma once

#include <cstring>
#include <string_view>

namespace orv {

// Copies `source` into `destination` converting every character; returns destination.
char* ToUpper(char const* source, char* destination);
char* ToLower(char const* source, char* destination);
// Converts in place; returns text.
char* ToUpper(char* text);
char* ToLower(char* text);
char ToUpper(char c);
char ToLower(char c);

// The text without the blanks (' ') before and after it; empty when it is all blanks.
std::string_view WithoutOuterBlanks(std::string_view text);

// Reads a switch value from its first 100 characters, case ignored: false when they hold
// "OFF", "NO", "FALSE", "DISABLE" or "-" anywhere (tested first, so "NONE" is false),
// else true when they hold "ON", "YES", "TRUE", "ENABLE" or "+"; else raises an error text.
bool ParseBoolean(char const* text);

// Declared for completeness; raises "This feature has not been implemented yet".
char* RemoveTrailingWhitespaces(char* text, char const* characters);

// Orders C strings byte for byte (strcmp), for maps and sets keyed on `char const*`.
struct ZStringLess {
    bool operator()(char const* a, char const* b) const { return std::strcmp(a, b) < 0; }
};

}  // namespace orv
