#include "Chameleon.h"

#include <cstdlib>
#include <sstream>
#include <utility>

namespace {

std::string NumberText(double value) {
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

}  // namespace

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

Chameleon::operator double() const { return std::atof(text_.c_str()); }
