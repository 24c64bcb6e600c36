/*
 * Rounds coordinates to thousandths and formats them for the fixed columns of a model file.
 */
#include "Coordinates.h"

#include "RunStopped.h"

#include <cmath>
#include <iomanip>
#include <sstream>

namespace qova {

// The two comparisons differ so that halves move away from zero: a scaled value of 2.5 becomes 3,
// while -2.5 has the floor -3 and stays there.
float rndup(float x)
{
    const float y = 1000.0f * x;
    const float f = std::floor(y);
    if ((y >= 0.0f && y - f >= 0.5f) || (y < 0.0f && y - f > 0.5f))
        return (f + 1.0f) / 1000.0f;
    return f / 1000.0f;
}

// The stream writes six significant digits, so 1234.567 becomes "1234.570" after padding. Longer
// fractions are not cut: 0.12345 keeps five decimals, so rounding belongs before the call.
std::string coordinate_field(float value)
{
    std::ostringstream plain;
    plain << value;
    std::string text = plain.str();
    const auto dot = text.find('.');
    if (dot == std::string::npos) {
        text += ".000";
    } else {
        const std::size_t decimals = text.size() - dot - 1;
        if (decimals < 3)
            text.append(3 - decimals, '0');
    }
    if (text.size() > 8)
        throw RunStopped(unwritable_coordinate(text));
    std::ostringstream field;
    field << std::setw(8) << text;
    return field.str();
}

std::string unwritable_coordinate(const std::string& text)
{
    return "a coordinate of the model, " + text +
           ", does not fit the eight columns of a PDB coordinate field (-999.999 to 9999.999): the templates lie "
           "too near the edge of the coordinates a PDB file holds; shift them all towards the origin";
}

}  // namespace qova
