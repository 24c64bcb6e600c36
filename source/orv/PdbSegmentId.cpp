#include "PdbSegmentId.h"

namespace orv {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Blanks, a sign or none, digits with one decimal point among or around them (at least
// one digit), blanks: the way a charge is written in columns 71-76.
bool IsDecimalWithPoint(std::string_view field) {
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
    std::size_t digits = 0, points = 0;
    for (; i < field.size() && (IsDigit(field[i]) || field[i] == '.'); ++i) (field[i] == '.' ? points : digits)++;
    while (i < field.size() && field[i] == ' ') ++i;
    return i == field.size() && digits > 0 && points == 1;
}

}  // namespace

std::string_view SegmentIdColumns(std::string_view line) {
    constexpr std::size_t kSegmentStart = 72, kChargeStart = 70;  // columns 73 and 71, from 0
    if (line.size() <= kSegmentStart) return {};
    if (IsDecimalWithPoint(line.substr(kChargeStart, 6))) return {};
    return line.substr(kSegmentStart, 4);
}

}  // namespace orv
