/*
 * Decides whether a text may name files and folders of a run. is_plain_name holds the character
 * rule, the other identifier checks add the length limit to it, and refuse_unsafe_identifier
 * prints the reason that identifier_fault words.
 */
#include "Identifiers.h"

#include <cctype>
#include <iostream>

namespace qova {

bool is_plain_name(std::string_view id)
{
    if (id.empty() || id == "." || id == "..")
        return false;
    for (const char c : id) {
        // The cast is needed because isalnum is undefined for negative char values, which bytes
        // above 127 can be.
        const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
        if (!plain)
            return false;
    }
    return true;
}

bool is_safe_identifier(std::string_view id)
{
    return is_plain_name(id) && id.size() <= kLongestIdentifier;
}

std::optional<std::string> identifier_fault(std::string_view id, std::string_view role)
{
    const std::string name(role);
    // Tested before the length, so an overlong name with a bad character is reported for the
    // character.
    if (!is_plain_name(id))
        return "the " + name + " is not a plain name: " + std::string(id);
    if (id.size() > kLongestIdentifier)
        return "the " + name + " is longer than " + std::to_string(kLongestIdentifier) +
               " characters, too long for the names of the run's files: " + std::string(id);
    return std::nullopt;
}

bool is_file_name(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

bool refuse_unsafe_identifier(std::string_view id)
{
    const auto fault = identifier_fault(id);
    if (!fault)
        return false;
    std::cout << *fault << '\n';
    return true;
}

}  // namespace qova
