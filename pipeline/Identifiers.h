// Target and template identifiers name files and folders of a run, so only
// plain names are accepted: letters, digits, "_", "-" and ".", never "." or "..",
// at most kLongestIdentifier characters;
// the alignment is named by a file name inside the input folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qova {

// Longer identifiers would make the names of the run's files (an identifier with a
// suffix, or two identifiers joined) longer than a file system takes.
inline constexpr std::size_t kLongestIdentifier = 100;

bool is_safe_identifier(std::string_view id);

// Letters, digits, "_", "-" and ".", never "." or "..", whatever its length.
bool is_plain_name(std::string_view id);

// Why the identifier cannot name files, as "the <role> is not a plain name: ...";
// nothing when it can.
std::optional<std::string> identifier_fault(std::string_view id, std::string_view role = "identifier");

// A name of a file inside a folder: not empty, no "/", and neither "." nor "..".
bool is_file_name(std::string_view name);

// True, after printing why, when the identifier is not a plain name.
bool refuse_unsafe_identifier(std::string_view id);

}  // namespace qova
