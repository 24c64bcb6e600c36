/*
 * Prints a warning's text as data, so percent signs in it stay literal.
 */
#include "InputWarning.h"

#include "CmnDef.h"

namespace Chemistry {

void PrintInputWarning(std::string_view text) {
    orv::Color::Scope colour(orv::kWarningColor);
    orv::get_printf_ptr()("%.*s", static_cast<int>(text.size()), text.data());
}

}  // namespace Chemistry
