#include "CrystalSymmetryOperator.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <cctype>

#include "CmnDef.h"
#include "NumberText.h"

#include <string>
#include <string_view>

namespace Chemistry {

namespace {

std::int8_t ShiftFromCharacter(char c) {
    switch (c) {
        case '0': return 0;
        case '-': return -1;
        case '+': return 1;
        default: return 2;
    }
}

char CharacterFromShift(std::int8_t shift) {
    switch (shift) {
        case 0: return '0';
        case -1: return '-';
        case 1: return '+';
        default: return '?';
    }
}

// The decimal number at the start of `text` after blanks (sign, digits with a point, an
// exponent), as far as it goes; its characters are counted in `used`, blanks included.
// Empty when no number starts there.
std::string_view LeadingNumber(char const* text, std::size_t& used) {
    std::size_t i = 0;
    while (std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t const first = i;
    auto const digits = [&] {
        std::size_t const start = i;
        while (std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        return i - start;
    };
    if (text[i] == '+' || text[i] == '-') ++i;
    std::size_t count = digits();
    if (text[i] == '.') {
        ++i;
        count += digits();
    }
    if (count == 0) {
        used = 0;
        return {};
    }
    if (text[i] == 'e' || text[i] == 'E') {
        std::size_t const mark = i;
        ++i;
        if (text[i] == '+' || text[i] == '-') ++i;
        if (digits() == 0) i = mark;
    }
    used = i;
    return std::string_view(text + first, i - first);
}

// Reads the number that follows `label` anywhere in `text`; the figure stays as it is when
// the label is missing or no finite number follows it.
void ReadLabelledFigure(char const* text, char const* label, double& figure) {
    char const* found = std::strstr(text, label);
    if (found == nullptr) return;
    std::size_t used = 0;
    auto const reading = orv::Numbers::ReadReal(LeadingNumber(found + std::strlen(label), used));
    if (reading) figure = reading.value;
}

// printf's "%<width>.<digits>g", right-aligned, or left-aligned for a negative width.
std::string General(double value, int width, int digits) {
    std::string text = orv::Numbers::General(value, digits);
    std::size_t const room = static_cast<std::size_t>(width < 0 ? -width : width);
    if (text.size() < room) {
        if (width < 0)
            text.append(room - text.size(), ' ');
        else
            text.insert(0, room - text.size(), ' ');
    }
    return text;
}

double ZeroBelow(double value, double threshold) { return std::fabs(value) < threshold ? 0.0 : value; }

}  // namespace

int CrystalSymmetryOperator::Read(char const* line) {
    *this = CrystalSymmetryOperator{};
    if (line == nullptr) return 0;
    tag = line[0];
    // An empty line has nothing after its (empty) tag.
    char const* cursor = line[0] != '\0' ? line + 1 : line;
    double* const targets[6] = {&angles[0], &angles[1], &angles[2],
                                &translation[0], &translation[1], &translation[2]};
    for (int k = 0; k < 6; ++k) {
        std::size_t used = 0;
        // A number that is missing, not finite (it would break the order of a set) or
        // beyond a double's range refuses the line.
        auto const reading = orv::Numbers::ReadReal(LeadingNumber(cursor, used));
        // A number ends at a blank, the line's end or the shift's bracket: "100,5" is no number.
        char const after = cursor[used];
        if (!reading || !(after == '\0' || after == '[' || std::isspace(static_cast<unsigned char>(after))))
            ORV_RAISE("CrystalSymmetryOperator", "Number " << k + 1 << " of the operator is missing, not finite or not a number where \""
                                                           << cursor << "\" stands");
        *targets[k] = reading.value;
        cursor += used;
    }
    while (std::isspace(static_cast<unsigned char>(*cursor))) ++cursor;
    if (cursor[0] == '[' && cursor[1] != '\0' && cursor[2] == ':' && cursor[3] != '\0' &&
        cursor[4] == ':' && cursor[5] != '\0') {
        shift[0] = ShiftFromCharacter(cursor[1]);
        shift[1] = ShiftFromCharacter(cursor[3]);
        shift[2] = ShiftFromCharacter(cursor[5]);
    }
    ReadLabelledFigure(cursor, "ortho =", error.ortho);
    ReadLabelledFigure(cursor, "packing =", error.pack);
    return 1;
}

int CrystalSymmetryOperator::Write(char* buffer) const {
    std::string line;
    for (int i = 0; i < 3; ++i) {
        line += General(ZeroBelow(angles[i], 1e-6), 12, 7);
        line += i < 2 ? " " : "    ";
    }
    for (int i = 0; i < 3; ++i) {
        line += General(ZeroBelow(translation[i], 1e-7), 12, 7);
        line += i < 2 ? " " : "    [";
    }
    for (int i : {0, 1, 2, 0, 1}) {
        line += CharacterFromShift(shift[i]);
        line += ':';
    }
    line.back() = ']';
    if (error.ortho > 1e-15) {
        line += "   ortho = ";
        line += General(error.ortho, -8, 1);
    }
    if (error.pack > 1e-15) {
        line += " packing = ";
        line += General(error.pack, -8, 1);
    }
    std::size_t const length = std::min(line.size(), static_cast<std::size_t>(kLineCapacity - 1));
    std::memcpy(buffer, line.data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

bool operator<(CrystalSymmetryOperator const& a, CrystalSymmetryOperator const& b) {
    for (int i = 0; i < 3; ++i)
        if (a.angles[i] != b.angles[i]) return a.angles[i] < b.angles[i];
    for (int i = 0; i < 3; ++i)
        if (a.translation[i] != b.translation[i]) return a.translation[i] < b.translation[i];
    return false;
}

}  // namespace Chemistry
