#include "Identifiers.h"

#include <cctype>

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

}  // namespace qova
