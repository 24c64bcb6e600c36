#include "InputWarning.h"

#include "CmnDef.h"

#include <cstdio>
#include <iostream>

namespace Chemistry {

void PrintInputWarning(std::string_view text) {
    orv::PrintFunction const print = orv::get_printf_ptr();
    if (print == &std::printf) {
        std::cerr << text;
        return;
    }
    orv::Color::Scope colour(163);
    print("%.*s", static_cast<int>(text.size()), text.data());
}

}  // namespace Chemistry
