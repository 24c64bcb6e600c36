/*
 * Numbers pass through text both ways, with no cached value, so 3.14159265 reads back as 3.14159.
 */
#include "Chameleon.h"

#include "NumberText.h"

#include <utility>

namespace {

// As a default-formatted output stream in the "C" locale writes it.
std::string NumberText(double value) { return orv::Numbers::General(value, 6); }

}  // namespace

// Null becomes an empty text, since constructing a std::string from a null pointer is undefined.
Chameleon::Chameleon(char const* text) : text_(text != nullptr ? text : "") {}

Chameleon::Chameleon(std::string text) : text_(std::move(text)) {}

Chameleon::Chameleon(double value) : text_(NumberText(value)) {}

Chameleon& Chameleon::operator=(std::string const& text) {
    text_ = text;
    return *this;
}

Chameleon& Chameleon::operator=(double value) {
    text_ = NumberText(value);
    return *this;
}

Chameleon::operator double() const { return orv::Numbers::LeadingReal(text_); }
