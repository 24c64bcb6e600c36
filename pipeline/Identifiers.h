// Target and template identifiers name files and folders of a run, so only
// plain names are accepted: letters, digits, "_", "-" and ".", never "." or "..".
#pragma once

#include <string_view>

namespace qova {

bool is_safe_identifier(std::string_view id);

// True, after printing why, when the identifier is not a plain name.
bool refuse_unsafe_identifier(std::string_view id);

}  // namespace qova
