/*
 * Prints why an interface call failed and yields the false that the call returns, with a check for
 * missing text built on it.
 */
#include "CallFailure.h"

#include "CmnDef.h"
#include "InterfaceCall.h"

namespace TUPEX {

bool PrintFailure(std::string const& lines, std::string const& reason) {
    InterfaceCall const call;
    orv::Color::Scope const colour(orv::kErrorColor);
    orv::get_printf_ptr()("%s%s\n", lines.c_str(), reason.c_str());
    return false;
}

bool TextGiven(char const* text, char const* failure, char const* what) {
    // The null test must stand first, as the second test reads the character.
    if (text != nullptr && *text != '\0') return true;
    return PrintFailure(std::string(failure) + "\n", std::string("No ") + what + " was given: the argument is " +
                                                          (text == nullptr ? "null" : "empty"));
}

}  // namespace TUPEX
