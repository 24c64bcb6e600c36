/*
 * Formats and pads an energy before blanking a negative zero's sign: -0.0002 at width 7 with 3
 * decimals becomes "  0.000".
 */
#include "EnergyText.h"

#include "NumberText.h"

std::string TUPEX::EnergyText(double value, int width, int decimals) {
    std::string text = orv::Numbers::Fixed(value, decimals);
    if (text.size() < static_cast<std::size_t>(width)) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    std::size_t const negative_zero = text.find("-0.000");
    if (negative_zero != std::string::npos) text[negative_zero] = ' ';
    return text;
}
