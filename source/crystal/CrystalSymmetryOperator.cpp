#include "CrystalSymmetryOperator.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cctype>

#include "CmnDef.h"
#include "Vectorized.h"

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

// Reads the number that follows `label` anywhere in `text`; the figure stays as it is when
// the label is missing or no number follows it.
void ReadLabelledFigure(char const* text, char const* label, double& figure) {
    char const* found = std::strstr(text, label);
    if (found != nullptr) std::sscanf(found + std::strlen(label), "%lf", &figure);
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
    for (double* target : targets) {
        double value = 0;
        unsigned const used = orv::Vectorized::Read<double, int>(cursor, "%lf", &value, 1);
        // "nan" and "inf" read as numbers but would break the order of a set: such a line
        // is refused like one with an unreadable number.
        ORV_ASSERT_AS(std::isfinite(value), "sscanf( read_buf, frmt_n, src_vec, &n ) == 1",
                      "CmnDef", cursor);
        *target = value;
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
    int length = std::snprintf(
        buffer, kLineCapacity, "%12.7g %12.7g %12.7g    %12.7g %12.7g %12.7g    [%c:%c:%c:%c:%c]",
        ZeroBelow(angles[0], 1e-6), ZeroBelow(angles[1], 1e-6), ZeroBelow(angles[2], 1e-6),
        ZeroBelow(translation[0], 1e-7), ZeroBelow(translation[1], 1e-7),
        ZeroBelow(translation[2], 1e-7), CharacterFromShift(shift[0]), CharacterFromShift(shift[1]),
        CharacterFromShift(shift[2]), CharacterFromShift(shift[0]), CharacterFromShift(shift[1]));
    auto append = [&](char const* format, double figure) {
        if (length < kLineCapacity - 1)
            length += std::snprintf(buffer + length, kLineCapacity - length, format, figure);
    };
    if (error.ortho > 1e-15) append("   ortho = %-8.1g", error.ortho);
    if (error.pack > 1e-15) append(" packing = %-8.1g", error.pack);
    return length < kLineCapacity ? length : kLineCapacity - 1;
}

bool operator<(CrystalSymmetryOperator const& a, CrystalSymmetryOperator const& b) {
    for (int i = 0; i < 3; ++i)
        if (a.angles[i] != b.angles[i]) return a.angles[i] < b.angles[i];
    for (int i = 0; i < 3; ++i)
        if (a.translation[i] != b.translation[i]) return a.translation[i] < b.translation[i];
    return false;
}

}  // namespace Chemistry
