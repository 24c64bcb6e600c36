#include "Identifiers.h"

#include <cctype>
#include <iostream>

namespace qova {

bool is_safe_identifier(std::string_view id)
{
    if (id.empty() || id == "." || id == "..")
        return false;
    for (const char c : id) {
        const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
        if (!plain)
            return false;
    }
    return true;
}

bool is_file_name(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

bool refuse_unsafe_identifier(std::string_view id)
{
    if (is_safe_identifier(id))
        return false;
    std::cout << "the identifier is not a plain name: " << id << '\n';
    return true;
}

}  // namespace qova
