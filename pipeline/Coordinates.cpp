#include "Coordinates.h"

#include <cmath>
#include <iomanip>
#include <sstream>

namespace qova {

float rndup(float x)
{
    const float y = 1000.0f * x;
    const float f = std::floor(y);
    if ((y >= 0.0f && y - f >= 0.5f) || (y < 0.0f && y - f > 0.5f))
        return (f + 1.0f) / 1000.0f;
    return f / 1000.0f;
}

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
    std::ostringstream field;
    field << std::setw(8) << text;
    return field.str();
}

}  // namespace qova
