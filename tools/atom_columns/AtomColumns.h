// Column reading of PDB atom lines for the small C-alpha programs: the atom name
// without its blanks and the eight-character coordinate fields.
#pragma once

#include <cmath>
#include <cstdlib>
#include <string>

namespace atom_columns {

// The text without leading and trailing blanks.
inline std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Reads the eight-character number field starting at column index `from`; false when the
// line is too short or the field holds no finite number.
inline bool read_coordinate(const std::string& line, std::size_t from, double& value)
{
    if (line.size() < from + 8)
        return false;
    const std::string field = line.substr(from, 8);
    char* end = nullptr;
    value = std::strtod(field.c_str(), &end);
    return end != field.c_str() && std::isfinite(value);
}

}  // namespace atom_columns
