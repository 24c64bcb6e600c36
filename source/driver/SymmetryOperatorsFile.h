// Reading a text file of crystal symmetry operators, one operator per line, into an
// ordered set that keeps each movement once.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "CmnDef.h"
#include "CrystalSymmetryOperator.h"
#include "TextLines.h"

namespace Chemistry {

// Reads operators line by line (LF, CRLF or a lone CR end a line; a line of any length is
// read whole, as one line). Lines shorter than 6 characters with the line end, lines
// without `include` (when given) and lines with `exclude` (when given) are skipped; a
// line that does not parse is reported and skipped. Returns the number of lines accepted.
template <typename OperatorSet>
int ReadCrystalSymmetryOperators(OperatorSet& operators, std::FILE* sym_file, char const* include,
                                 char const* exclude) {
    ORV_ASSERT_AS(sym_file != nullptr, "sym_file != NULL", "CrystalSymOps", "Invalid argument");
    int accepted = 0;
    auto const take = [&](std::string const& text) {
        char const* const line = text.c_str();
        if (text.size() < 6) return;
        if (include != nullptr && std::strstr(line, include) == nullptr) return;
        if (exclude != nullptr && std::strstr(line, exclude) != nullptr) return;
        CrystalSymmetryOperator op{};
        try {
            op.Read(line);
        } catch (char const*) {
            orv::Color::Scope colour(163);
            orv::get_printf_ptr()("\n\nThe following movement is invalid and will be skipped: \n%s\n\n", line);
            return;
        }
        operators.insert(op);
        ++accepted;
    };
    std::string text;
    for (bool ended = false; orv::ReadTextLine(sym_file, text, &ended);) {
        if (ended) text += '\n';
        take(text);
    }
    return accepted;
}

}  // namespace Chemistry
