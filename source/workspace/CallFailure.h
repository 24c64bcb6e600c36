// How a call of the programming interface that answers by its result (false, null) says
// why it failed: through the console print function, in the error colour, whatever
// stream the client set, the call's failure line ("Failed to save workspace to <path>")
// and then the reason. A path or text such a call needs, given as a null pointer or an
// empty text, fails the call the same way, saying so.
#pragma once

#include <string>

namespace TUPEX {

// Prints the failure lines of the calls that failed, then the reason; returns false, for
// `return PrintFailure(...)`.
bool PrintFailure(std::string const& lines, std::string const& reason);

// True when `text` holds at least one character. Otherwise prints `failure` followed by
// the empty text (the call's failure line as it would name the text), a line break and
// "No <what> was given: the argument is null" (or "... is empty"), and returns false.
bool TextGiven(char const* text, char const* failure, char const* what);

}  // namespace TUPEX
