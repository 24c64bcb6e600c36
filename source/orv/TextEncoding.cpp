/*
 * Recognizes the leading bytes of an input: a UTF-8 mark is measured or skipped, while the marks
 * of UTF-16 and gzip yield a description and a remedy for the user.
 */
#include "TextEncoding.h"

#include <algorithm>

namespace orv {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::size_t ByteOrderMarkLength(std::string_view text) {
    return text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
}

void SkipByteOrderMark(std::istream& stream) {
    std::streampos const start = stream.tellg();
    char read[3] = {};
    if (stream.read(read, 3) && std::string_view(read, 3) == kByteOrderMark) return;
    // An input shorter than three bytes leaves the end and fail flags set, and seekg or unget
    // would then fail, so they are cleared first.
    stream.clear();
    if (start != std::streampos(-1)) {
        stream.seekg(start);
    } else {
        // A stream that cannot seek gets back what was read.
        for (std::streamsize i = stream.gcount(); i > 0; --i) stream.unget();
    }
}

// Needs the first two bytes; a shorter or empty start gives no result.
std::optional<ForeignEncoding> ForeignEncodingOf(std::string_view start) {
    if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF"))
        return ForeignEncoding{"UTF-16 text (it begins with the byte-order mark of UTF-16)",
                               "save it as ASCII or UTF-8"};
    if (start.starts_with("\x1F\x8B"))
        return ForeignEncoding{"gzip-compressed (it begins with the two bytes that mark gzip data)",
                               "decompress it first (gunzip)"};
    return std::nullopt;
}

}  // namespace orv
