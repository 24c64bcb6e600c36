#include "EnergyText.h"

#include <cstdio>

std::string TUPEX::EnergyText(char const* format, double value) {
    int const length = std::snprintf(nullptr, 0, format, value);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    std::snprintf(text.data(), text.size() + 1, format, value);
    std::size_t const negative_zero = text.find("-0.000");
    if (negative_zero != std::string::npos) text[negative_zero] = ' ';
    return text;
}
