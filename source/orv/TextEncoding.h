// What the first bytes of a text file say about how it is written. Both programs read
// plain ASCII or UTF-8 text: a UTF-8 byte-order mark that an editor put before the first
// line is no part of it, while a file in UTF-16 or a gzip-compressed one (as the PDB
// serves its entries) is no text they can read, and a reader names it as such instead of
// finding NUL bytes or records out of place. Every reader of a text input asks here.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

// The number of bytes of a UTF-8 byte-order mark that `text` begins with: 3 or 0.
std::size_t ByteOrderMarkLength(std::string_view text);

// Reads past a UTF-8 byte-order mark at the stream's current place, if one stands there;
// anything else is left to be read.
void SkipByteOrderMark(std::istream& stream);

// A way of writing a file that is not the plain text the programs read.
struct ForeignEncoding {
    std::string what;    // "UTF-16 text (it begins with the byte-order mark of UTF-16)"
    std::string advice;  // "save it as ASCII or UTF-8"
};

// The encoding a file is in when its first bytes (`start`, at least two where the file
// has them) say that it is no plain text: UTF-16 by its byte-order mark (either byte
// order), gzip by its two signature bytes; nothing for any other.
std::optional<ForeignEncoding> ForeignEncodingOf(std::string_view start);

}  // namespace orv
