/*
 * Splits an operator's text at its commas and sums the signed terms of each part into one rotation
 * row and one translation in twelfths; the result can then be shifted or turned into doubles.
 * Arithmetic stays in integers until that last conversion, so comparing and reducing operators is
 * exact. Malformed text is refused through one function that quotes the whole text.
 */
#include "SymmetryTriplet.h"

#include <cctype>
#include <string>

#include "CmnDef.h"

namespace Chemistry {

namespace {

[[noreturn]] void RejectTriplet(std::string_view text) {
    ORV_RAISE("CrystalSymOps", "Invalid symmetry operator \"" << std::string(text) << "\"");
}

// Reads the digits at `pos`; false when there are none.
bool ReadNumber(std::string_view text, std::size_t& pos, int& value) {
    std::size_t const start = pos;
    value = 0;
    // Reading stops once the value reaches 1000, so "12345" stops at 1234 with a digit still ahead
    // and is refused. The value is at most 9999, and its product with 12 fits an int.
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) && value < 1000)
        value = value * 10 + (text[pos++] - '0');
    return pos != start && (pos == text.size() || !std::isdigit(static_cast<unsigned char>(text[pos])));
}

// Reads one component ("-x+y", "z+1/2", "1/2-X") into its row of the rotation and its
// translation in twelfths.
void ParseComponent(std::string_view whole, std::string_view text, std::array<int, 3>& row,
                    int& translation) {
    std::size_t pos = 0;
    bool any_term = false;
    auto skip_blanks = [&] {
        while (pos < text.size() && text[pos] == ' ') ++pos;
    };
    skip_blanks();
    while (pos < text.size()) {
        int sign = 1;
        if (text[pos] == '+' || text[pos] == '-') {
            sign = text[pos] == '-' ? -1 : 1;
            ++pos;
            skip_blanks();
        } else if (any_term) {
            // Terms after the first need a sign, which also refuses products: in "2x" the 2 is a
            // whole number and the x has no sign.
            RejectTriplet(whole);
        }
        if (pos == text.size()) RejectTriplet(whole);
        char const letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text[pos])));
        if (letter >= 'x' && letter <= 'z') {
            row[letter - 'x'] += sign;
            ++pos;
        } else {
            int numerator = 0;
            int denominator = 1;
            if (!ReadNumber(text, pos, numerator)) RejectTriplet(whole);
            if (pos < text.size() && text[pos] == '/') {
                ++pos;
                if (!ReadNumber(text, pos, denominator) || denominator == 0 ||
                    SymmetryTriplet::kDenominator % denominator != 0)
                    RejectTriplet(whole);
            }
            // For "1/2-X" the first pass adds 1 * 1 * (12 / 2) = 6 here and the second sets row[0]
            // to -1. The check above keeps the division exact: 1/5 is refused because 12 % 5 is 2.
            translation += sign * numerator * (SymmetryTriplet::kDenominator / denominator);
        }
        any_term = true;
        skip_blanks();
    }
    if (!any_term) RejectTriplet(whole);
}

}  // namespace

SymmetryTriplet SymmetryTriplet::Parse(std::string_view text) {
    SymmetryTriplet result;
    std::size_t begin = 0;
    for (int axis = 0; axis < 3; ++axis) {
        std::size_t const comma = text.find(',', begin);
        // The first two parts must end at a comma and the third must not, so "x,y" and "x,y,z,x"
        // are both refused.
        if ((axis < 2) == (comma == std::string_view::npos)) RejectTriplet(text);
        std::size_t const end = axis < 2 ? comma : text.size();
        ParseComponent(text, text.substr(begin, end - begin), result.rotation[axis],
                       result.translation[axis]);
        begin = end + 1;
    }
    // Repeated letters add up: "x+x" gives 2 and is refused here, while "x-x" gives 0 and passes.
    for (auto const& row : result.rotation)
        for (int entry : row)
            if (entry < -1 || entry > 1) RejectTriplet(text);
    return result;
}

SymmetryTriplet SymmetryTriplet::Shifted(std::array<int, 3> const& shift, bool reduce) const {
    SymmetryTriplet result = *this;
    for (int axis = 0; axis < 3; ++axis) {
        int& t = result.translation[axis];
        t += shift[axis];
        // The remainder keeps the sign of t, hence the added 12: -3 becomes 9, and 15 becomes 3.
        if (reduce) t = ((t % kDenominator) + kDenominator) % kDenominator;
    }
    return result;
}

orv::Math::SpatialMovement3D SymmetryTriplet::Movement() const {
    orv::Math::SpatialMovement3D movement{};
    for (unsigned i = 0; i < 3; ++i) {
        for (unsigned j = 0; j < 3; ++j) movement.rotation(i, j) = rotation[i][j];
        movement.translation[i] = static_cast<double>(translation[i]) / kDenominator;
    }
    return movement;
}

}  // namespace Chemistry
