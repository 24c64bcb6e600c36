#include "pdbIO.h"

#include "CmnDef.h"
#include "InputWarning.h"
#include "UndefinedNumbers.h"
#include "Vectorized.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

namespace Chemistry {

namespace {

constexpr std::size_t kShortLine = 53;       // this long or shorter: no coordinates
constexpr std::size_t kLongestLine = 220;    // beyond: the rest is ignored
constexpr std::size_t kExtraTextColumn = 81;

// A line as read: its text without the line end ("\n", "\r\n" or a lone "\r"), and its
// length counting the line end as one character.
struct Line {
    std::string_view text;
    std::size_t length;

    explicit Line(char const* line) : text(line) {
        bool ended = false;
        if (!text.empty() && text.back() == '\n') {
            text.remove_suffix(1);
            ended = true;
        }
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
            ended = true;
        }
        length = text.size() + (ended ? 1 : 0);
    }

    // Columns first to last (1-based, inclusive), cut at the end of the line.
    std::string Columns(std::size_t first, std::size_t last) const {
        if (first > text.size()) return {};
        return std::string(text.substr(first - 1, last - first + 1));
    }
    char Column(std::size_t column) const { return column <= text.size() ? text[column - 1] : ' '; }
};

// The leading decimal number of a field; false when it holds none.
bool ReadNumber(std::string const& field, float& value) {
    char const* begin = field.c_str();
    char* end = nullptr;
    double const number = std::strtod(begin, &end);
    if (end == begin) return false;
    value = static_cast<float>(number);
    return true;
}

void CopyField(std::string const& field, char* destination, std::size_t capacity) {
    std::size_t const n = std::min(field.size(), capacity - 1);
    std::memcpy(destination, field.data(), n);
    destination[n] = '\0';
}

void Warn(char const* warning, char const* line) {
    PrintInputWarning(std::string(warning) + line + "\n");
}

// A position character of 0 is written as the blank that stands for "none" in PDB
// text, so no NUL byte ever enters a written line.
char Printable(char c) { return c == '\0' ? ' ' : c; }

}  // namespace

int pdbData::ResidueID::Write(char* buffer) const {
    return std::sprintf(buffer, "%c%4hd%c", chainID, resSeq, iCode);
}

int operator-(pdbData::ResidueID const& a, pdbData::ResidueID const& b) {
    auto const ac = static_cast<unsigned char>(a.chainID), bc = static_cast<unsigned char>(b.chainID);
    if (ac != bc) return ac < bc ? -3 : 3;
    if (a.resSeq != b.resSeq) return a.resSeq < b.resSeq ? -2 : 2;
    auto const ai = static_cast<unsigned char>(a.iCode), bi = static_cast<unsigned char>(b.iCode);
    if (ai != bi) return ai < bi ? -1 : 1;
    return 0;
}

std::ostream& operator<<(std::ostream& os, pdbData::ResidueID const& id) {
    char buffer[16];
    id.Write(buffer);
    return os << buffer;
}

std::ostream& operator<<(std::ostream& os, pdbData::PDB_RECORD const& record) {
    char buffer[512];
    record.Write(buffer);
    return os << buffer;
}

bool pdbData::ATOM::Read(char const* raw) {
    Line const line(raw);
    if (line.length <= kShortLine) valid = false;

    serial = std::atoi(line.Columns(7, 11).c_str());
    CopyField(line.Columns(13, 16), name, sizeof name);
    altLoc = line.Column(17);
    CopyField(line.Columns(18, 20), resName, sizeof resName);
    res_pos.chainID = line.Column(22);
    res_pos.resSeq = static_cast<std::int16_t>(std::atoi(line.Columns(23, 26).c_str()));
    res_pos.iCode = line.Column(27);

    float* coordinates[3] = {&x, &y, &z};
    for (int i = 0; i < 3; ++i) {
        std::size_t const first = 31 + 8 * static_cast<std::size_t>(i);
        if (!ReadNumber(line.Columns(first, first + 7), *coordinates[i])) {
            *coordinates[i] = orv::MakeNaN<float>();
            valid = false;
            Warn("\nWarning: The following PDB ATOM record is malformed and will be ignored:\n", raw);
            break;
        }
    }

    element[0] = charge[0] = '\0';
    occupancy = tempFactor = orv::MakeNaN<float>();
    std::memset(extraText, 0, sizeof extraText);
    if (line.length <= kShortLine + 1) return valid;

    bool supplementary = ReadNumber(line.Columns(55, 60), occupancy);
    if (supplementary) supplementary = ReadNumber(line.Columns(61, 66), tempFactor);
    if (supplementary) {
        CopyField(line.Columns(77, 78), element, sizeof element);
        CopyField(line.Columns(79, 80), charge, sizeof charge);
    } else {
        Warn("\nWarning: The following PDB ATOM record is malformed in the supplementry section:\n", raw);
    }
    if (line.length >= kExtraTextColumn)
        CopyField(line.Columns(kExtraTextColumn, kExtraTextColumn + MAX_EXTRA_TEXT_LENGTH - 2),
                  extraText, sizeof extraText);
    if (line.length > kLongestLine) {
        PrintInputWarning("\nWarning: The following PDB ATOM record is too long. Symbols after " +
                               std::to_string(kLongestLine) + "'th position will be ignored:\n" + raw + "\n");
    }
    return valid;
}

int pdbData::ATOM::WritePosition(char* buffer) const {
    int const n = std::sprintf(buffer, "%4s%c%3s ", name, Printable(altLoc), resName);
    return n + std::sprintf(buffer + n, "%c%4hd%c", Printable(res_pos.chainID), res_pos.resSeq,
                            Printable(res_pos.iCode));
}

int pdbData::ATOM::Write(char* buffer) const {
    int n = std::sprintf(buffer, isHetatm ? "HETATM%5i " : "ATOM  %5i ", serial >= 100000 ? -1 : serial);
    n += WritePosition(buffer + n);
    n += std::sprintf(buffer + n, "   %8.3f%8.3f%8.3f", x, y, z);
    for (float value : {occupancy, tempFactor})
        n += orv::isNaN(value) ? std::sprintf(buffer + n, "%6s", "") : std::sprintf(buffer + n, "%6.2f", value);
    return n + std::sprintf(buffer + n, "%12s%2s%s\n", element, charge, extraText);
}

bool pdbData::CRYST1::Read(char const* raw) {
    Line const line(raw);
    group[0] = '\0';
    // Cell lengths in columns 7-15, 16-24, 25-33, angles in 34-40, 41-47, 48-54.
    std::size_t const columns[7] = {7, 16, 25, 34, 41, 48, 55};
    double* values[6] = {&a, &b, &c, &alpha, &beta, &gamma};
    for (int i = 0; i < 6; ++i) {
        std::string const field = line.Columns(columns[i], columns[i + 1] - 1);
        if (std::sscanf(field.c_str(), "%lf", values[i]) != 1) return false;
    }
    std::string space = line.Columns(56, 66);
    std::size_t const first = space.find_first_not_of(" \t\r\n");
    std::size_t const last = space.find_last_not_of(" \t\r\n");
    space = first == std::string::npos ? std::string() : space.substr(first, last - first + 1);
    CopyField(space, group, sizeof group);
    z = 0;
    std::sscanf(line.Columns(67, 70).c_str(), "%hu", &z);
    return group[0] != '\0';
}

int pdbData::CRYST1::Write(char* buffer) const {
    // Space group in columns 56-66, Z right-aligned in 67-70.
    return std::sprintf(buffer, "CRYST1%9.3f%9.3f%9.3f%7.2f%7.2f%7.2f %-11.11s%4hu", a, b, c, alpha, beta,
                        gamma, group, z);
}

bool pdbData::SCALE::Read(char const* raw) {
    Line const line(raw);
    n = static_cast<std::uint8_t>(line.Column(6) - '0');
    // S1, S2, S3 in columns 11-20, 21-30, 31-40 and U in 46-55.
    std::size_t const columns[4][2] = {{11, 20}, {21, 30}, {31, 40}, {46, 55}};
    double* values[4] = {&s[0], &s[1], &s[2], &u};
    try {
        for (int i = 0; i < 4; ++i)
            orv::Vectorized::Read(line.Columns(columns[i][0], columns[i][1]).c_str(), "%lf", values[i], 1);
    } catch (char const*) {
        n = 255;
        std::memset(s, 0xFF, sizeof s);
        std::memset(&u, 0xFF, sizeof u);
        return false;
    }
    return true;
}

int pdbData::SCALE::Write(char* buffer) const {
    return std::sprintf(buffer, "SCALE%c    %10.6f%10.6f%10.6f     %10.5f", '0' + n, s[0], s[1], s[2], u);
}

void pdbData::CrystalInfo::Write(std::FILE* f) const {
    ORV_ASSERT_AS(f != nullptr, "f != NULL", "pdbIO", "Invalid argument");
    // Room for the longest lines: a double in fixed notation takes up to 317 characters
    // (309 digits before the point), and a cell line holds six of them.
    char line[2048];
    if (cryst.group[0] != '\0') {
        cryst.Write(line);
        std::fprintf(f, "%s\n", line);
    }
    for (SCALE const& row : scale) {
        if (static_cast<signed char>(row.n) <= 0) continue;
        row.Write(line);
        std::fprintf(f, "%s\n", line);
    }
}

}  // namespace Chemistry
