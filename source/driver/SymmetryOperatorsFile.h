// Reading a text file of crystal symmetry operators, one operator per line, into an
// ordered set that keeps each movement once.
#pragma once

#include <cstdio>
#include <cstring>

#include "CmnDef.h"
#include "CrystalSymmetryOperator.h"

namespace Chemistry {

// Reads operators line by line (lines longer than 499 characters arrive in pieces, each
// taken as a line). Lines shorter than 6 characters, lines without `include` (when
// given) and lines with `exclude` (when given) are skipped; a line that does not parse
// is reported and skipped. Returns the number of lines accepted.
template <typename OperatorSet>
int ReadCrystalSymmetryOperators(OperatorSet& operators, std::FILE* sym_file, char const* include,
                                 char const* exclude) {
    ORV_ASSERT_AS(sym_file != nullptr, "sym_file != NULL", "CrystalSymOps", "Invalid argument");
    char line[500];
    int accepted = 0;
    while (std::fgets(line, sizeof line, sym_file) != nullptr) {
        if (std::strlen(line) < 6) continue;
        if (include != nullptr && std::strstr(line, include) == nullptr) continue;
        if (exclude != nullptr && std::strstr(line, exclude) != nullptr) continue;
        CrystalSymmetryOperator op{};
        try {
            op.Read(line);
        } catch (char const*) {
            orv::Color::Scope colour(163);
            orv::get_printf_ptr()("\n\nThe following movement is invalid and will be skipped: \n%s\n\n", line);
            continue;
        }
        operators.insert(op);
        ++accepted;
    }
    return accepted;
}

}  // namespace Chemistry
