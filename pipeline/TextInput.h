// Line and column reading shared by every qova stage: files are read whole,
// a last line without a line break counts like the others and a line break
// "\r\n" or a lone "\r" like "\n", columns are cut safely from short lines and
// numbers are read leniently, never by throwing conversions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qova {

// The lines of a text file, without a UTF-8 byte-order mark before the first, or
// nothing when it is missing, cannot be opened, is not a regular file (a folder,
// FIFO or device), is UTF-16 text or gzip-compressed, or holds a NUL byte (the reading
// stops at the first one).
std::optional<std::vector<std::string>> read_lines(const std::string& path);

// Why read_lines gives nothing for the path, in the system's words where it has them
// (as "No such file or directory").
std::string why_unreadable(const std::string& path);

// Columns first..last (1-based, inclusive) of a line; what lies past its end is missing.
std::string columns(std::string_view line, std::size_t first, std::size_t last);

// The line from column `first` (1-based) on, empty when the line is shorter.
std::string from_column(std::string_view line, std::size_t first);

// The line extended with blanks to at least `width` characters.
std::string pad_right(std::string line, std::size_t width);

bool starts_with(std::string_view line, std::string_view prefix);

// Leading blanks skipped, then the longest numeric beginning; 0 when there is none.
double leading_double(std::string_view text);
int leading_int(std::string_view text);

// A double truncated towards zero and held in an int (out-of-range values are clamped).
int truncate_to_int(double value);

}  // namespace qova
