// Target and template identifiers name files and folders of a run, so only
// plain names are accepted: letters, digits, "_", "-" and ".", never "." or "..";
// the alignment is named by a file name inside the input folder.
#pragma once

#include <string_view>

namespace qova {

bool is_safe_identifier(std::string_view id);

// A name of a file inside a folder: not empty, no "/", and neither "." nor "..".
bool is_file_name(std::string_view name);

// True, after printing why, when the identifier is not a plain name.
bool refuse_unsafe_identifier(std::string_view id);

}  // namespace qova
