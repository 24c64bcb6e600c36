#include "pdbIO.h"

#include "CmnDef.h"
#include "InputWarning.h"
#include "NumberText.h"
#include "PdbSegmentId.h"
#include "UndefinedNumbers.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

namespace Chemistry {

namespace {

constexpr std::size_t kShortLine = 53;       // this long or shorter: no coordinates
constexpr std::size_t kLongestLine = 220;    // beyond: the rest is ignored
constexpr std::size_t kSegmentColumn = 73;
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

// The whole field as one finite decimal number; false when it holds anything else.
bool ReadNumber(std::string const& field, float& value) {
    auto const reading = orv::Numbers::ReadReal(field);
    if (!reading) return false;
    value = static_cast<float>(reading.value);
    return true;
}

// A field that holds nothing but blanks: a value that is absent.
bool IsBlank(std::string const& field) { return field.find_first_not_of(" \t") == std::string::npos; }

// Occupancy and temperature factor: absent when blank, else a number.
bool ReadOptionalNumber(std::string const& field, float& value) {
    if (IsBlank(field)) {
        value = orv::MakeNaN<float>();
        return true;
    }
    return ReadNumber(field, value);
}

// The residue numbers of columns 23-26 this reader takes: plain decimal numbers.
constexpr long long kLowestResidueNumber = -999;
constexpr long long kHighestResidueNumber = 9999;

// Right-aligned text in a fixed field; the record is not written when it does not fit.
void PutText(char* field, std::size_t width, std::string_view text, pdbData::ATOM const& record) {
    if (!orv::Numbers::PutField(field, width, text))
        ORV_RAISE("pdbIO", "The text \"" << text << "\" of atom \"" << record.name << "\" of residue "
                                          << record.res_pos << " does not fit its " << width
                                          << " PDB columns");
}

void CopyField(std::string const& field, char* destination, std::size_t capacity) {
    std::size_t const n = std::min(field.size(), capacity - 1);
    std::memcpy(destination, field.data(), n);
    destination[n] = '\0';
}

// "\nWarning: <origin>: <warning>" and the line as read.
void Warn(pdbData::LineOrigin const& origin, std::string const& warning, char const* line) {
    PrintInputWarning("\nWarning: " + origin.Text() + ": " + warning + line + "\n");
}

// A position character of 0 is written as the blank that stands for "none" in PDB
// text, so no NUL byte ever enters a written line.
char Printable(char c) { return c == '\0' ? ' ' : c; }

}  // namespace

int pdbData::ResidueID::Write(char* buffer) const {
    std::string number = std::to_string(resSeq);
    if (number.size() < 4) number.insert(0, 4 - number.size(), ' ');
    buffer[0] = chainID;
    std::memcpy(buffer + 1, number.data(), number.size());
    buffer[1 + number.size()] = iCode;
    buffer[2 + number.size()] = '\0';
    return static_cast<int>(number.size() + 2);
}

int operator-(pdbData::ResidueID const& a, pdbData::ResidueID const& b) {
    auto const ac = static_cast<unsigned char>(a.chainID), bc = static_cast<unsigned char>(b.chainID);
    if (ac != bc) return ac < bc ? -3 : 3;
    if (a.resSeq != b.resSeq) return a.resSeq < b.resSeq ? -2 : 2;
    auto const ai = static_cast<unsigned char>(a.iCode), bi = static_cast<unsigned char>(b.iCode);
    if (ai != bi) return ai < bi ? -1 : 1;
    return 0;
}

std::string PositionText(pdbData::ResidueID const& id) {
    std::string text;
    if (id.chainID != ' ' && id.chainID != '\0') text = std::string{static_cast<char>(id.chainID), ' '};
    text += std::to_string(id.resSeq);
    if (id.iCode != ' ' && id.iCode != '\0') text += static_cast<char>(id.iCode);
    return text;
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

std::string pdbData::LineOrigin::Text() const {
    if (file == nullptr) return "input";
    std::string text = "file \"" + std::string(file) + "\"";
    if (line > 0) text += ", line " + std::to_string(line);
    return text;
}

bool pdbData::ATOM::Read(char const* raw, std::string* fault, LineOrigin const& origin) {
    Line const line(raw);
    this->origin = origin;
    if (line.length <= kShortLine) valid = false;

    // The serial number means nothing to the program: one that is not a plain number
    // (a hybrid-36 serial of a large file) is taken as 0.
    auto const number = orv::Numbers::ReadInteger(line.Columns(7, 11), -9999, 99999);
    serial = number ? static_cast<std::int32_t>(number.value) : 0;
    CopyField(line.Columns(13, 16), name, sizeof name);
    altLoc = line.Column(17);
    CopyField(line.Columns(18, 20), resName, sizeof resName);
    res_pos.chainID = line.Column(22);
    std::string const resSeqField = line.Columns(23, 26);
    auto const resSeqNumber =
        orv::Numbers::ReadInteger(resSeqField, kLowestResidueNumber, kHighestResidueNumber);
    res_pos.resSeq = static_cast<std::int16_t>(resSeqNumber ? resSeqNumber.value : 0);
    res_pos.iCode = line.Column(27);
    if (!resSeqNumber) {
        std::string const reason = "the residue number in columns 23-26, '" + resSeqField +
                                   "', is not a decimal number from " + std::to_string(kLowestResidueNumber) +
                                   " to " + std::to_string(kHighestResidueNumber) +
                                   " (hybrid-36 numbers such as A000 are not read)";
        if (fault == nullptr) {
            valid = false;
            Warn(origin, "The following PDB ATOM record is malformed (" + reason + ") and will be ignored:\n", raw);
            return false;
        }
        // The caller decides: the atom of a residue that is not modelled, or a frame's,
        // needs no number.
        *fault = reason;
    }

    float* coordinates[3] = {&x, &y, &z};
    for (int i = 0; i < 3; ++i) {
        std::size_t const first = 31 + 8 * static_cast<std::size_t>(i);
        if (!ReadNumber(line.Columns(first, first + 7), *coordinates[i])) {
            *coordinates[i] = orv::MakeNaN<float>();
            valid = false;
            Warn(origin, "The following PDB ATOM record is malformed and will be ignored:\n", raw);
            break;
        }
    }

    segment[0] = element[0] = charge[0] = '\0';
    occupancy = tempFactor = orv::MakeNaN<float>();
    std::memset(extraText, 0, sizeof extraText);
    if (line.length <= kShortLine + 1) return valid;

    CopyField(std::string(orv::SegmentIdColumns(line.text)), segment, sizeof segment);

    bool const occupancy_read = ReadOptionalNumber(line.Columns(55, 60), occupancy);
    bool const supplementary = occupancy_read && ReadOptionalNumber(line.Columns(61, 66), tempFactor);
    if (supplementary) {
        CopyField(line.Columns(77, 78), element, sizeof element);
        CopyField(line.Columns(79, 80), charge, sizeof charge);
    } else {
        occupancy = tempFactor = orv::MakeNaN<float>();
        // A line left out for its coordinates has had its warning.
        if (valid) {
            std::string shown = raw;
            if (shown.empty() || shown.back() != '\n') shown += '\n';
            shown += occupancy_read ? "Its temperature factor (columns 61-66)" : "Its occupancy (columns 55-60)";
            shown += " is not a number: the atom is kept, without an occupancy and a temperature factor";
            Warn(origin, "The following PDB ATOM record is malformed in the supplementry section:\n", shown.c_str());
        }
    }
    if (line.length >= kExtraTextColumn)
        CopyField(line.Columns(kExtraTextColumn, kExtraTextColumn + MAX_EXTRA_TEXT_LENGTH - 2),
                  extraText, sizeof extraText);
    if (line.length > kLongestLine) {
        Warn(origin,
             "The following PDB ATOM record is too long. Symbols after " + std::to_string(kLongestLine) +
                 "'th position will be ignored:\n",
             raw);
    }
    return valid;
}

namespace {

// Columns 13-27 of an atom line (name, location, residue name, chain, number, insertion
// code) into `field`.
void PutPosition(char* field, pdbData::ATOM const& record) {
    PutText(field, 4, record.name, record);
    field[4] = Printable(record.altLoc);
    PutText(field + 5, 3, record.resName, record);
    field[8] = ' ';
    field[9] = Printable(record.res_pos.chainID);
    if (!orv::Numbers::PutInteger(field + 10, 4, record.res_pos.resSeq))
        ORV_RAISE("pdbIO", "Residue " << record.res_pos << " has a number that PDB columns 23-26 cannot hold (from "
                                      << kLowestResidueNumber << " to " << kHighestResidueNumber << ")");
    field[14] = Printable(record.res_pos.iCode);
}

// Occupancy and temperature factor: two decimals as a rule, fewer where the value needs
// the room (a value read from the six columns always fits again), blank when absent.
bool PutFactor(char* field, float value) {
    if (orv::isNaN(value)) return orv::Numbers::PutField(field, 6, "");
    for (int decimals = 2; decimals >= 0; --decimals)
        if (orv::Numbers::PutFixed(field, 6, value, decimals)) return true;
    return false;
}

// The coordinates a PDB line can hold: eight columns with three decimals.
constexpr char kCoordinateLimit[] = "from -999.999 to 9999.999";

}  // namespace

int pdbData::ATOM::WritePosition(char* buffer) const {
    PutPosition(buffer, *this);
    buffer[15] = '\0';
    return 15;
}

int pdbData::ATOM::Write(char* buffer) const {
    std::memcpy(buffer, isHetatm ? "HETATM" : "ATOM  ", 6);
    if (!orv::Numbers::PutInteger(buffer + 6, 5, serial >= 100000 ? -1 : serial))
        ORV_RAISE("pdbIO", "Atom serial number " << serial << " does not fit PDB columns 7-11");
    buffer[11] = ' ';
    PutPosition(buffer + 12, *this);
    std::memset(buffer + 27, ' ', 3);
    char const axes[] = "xyz";
    float const coordinates[3] = {x, y, z};
    for (int i = 0; i < 3; ++i)
        if (!orv::Numbers::PutFixed(buffer + 30 + 8 * i, 8, coordinates[i], 3))
            ORV_RAISE("pdbIO", "Atom \"" << name << "\" of residue " << res_pos << " lies at " << axes[i] << " = "
                                          << orv::Numbers::General(coordinates[i], 9)
                                          << ", which the PDB format cannot hold: coordinates must lie "
                                          << kCoordinateLimit);
    if (!PutFactor(buffer + 54, occupancy) || !PutFactor(buffer + 60, tempFactor))
        ORV_RAISE("pdbIO", "The occupancy or temperature factor of atom \"" << name << "\" of residue " << res_pos
                                                                           << " does not fit PDB columns 55-66");
    std::memset(buffer + 66, ' ', 10);
    // The segment id as it stood: from column 73 on.
    std::memcpy(buffer + kSegmentColumn - 1, segment, strnlen(segment, 4));
    PutText(buffer + 76, 2, element, *this);
    PutText(buffer + 78, 2, charge, *this);
    std::size_t const extra = std::strlen(extraText);
    std::memcpy(buffer + 80, extraText, extra);
    buffer[80 + extra] = '\n';
    buffer[81 + extra] = '\0';
    return static_cast<int>(81 + extra);
}

int pdbData::ATOM::WriteChainEnd(char* buffer) const {
    std::memcpy(buffer, "TER   ", 6);
    orv::Numbers::PutInteger(buffer + 6, 5, SerialAfter(serial));
    std::memset(buffer + 11, ' ', 6);
    PutPosition(buffer + 12, *this);
    std::memset(buffer + 12, ' ', 5);  // no atom name and no alternate location
    std::memset(buffer + 27, ' ', 53);   // blank to column 80, as the PDB writes it
    buffer[80] = '\n';
    buffer[81] = '\0';
    return 81;
}

std::int32_t pdbData::SerialAfter(std::int32_t serial) { return serial >= 1 && serial < 99999 ? serial + 1 : 1; }

bool pdbData::ChainEndsBetween(ATOM const& previous, ATOM const& next) {
    return previous.res_pos.chainID != next.res_pos.chainID || std::strcmp(previous.segment, next.segment) != 0;
}

namespace {

// The cell's six numbers: lengths in columns 7-15, 16-24, 25-33 with three decimals,
// angles in 34-40, 41-47, 48-54 with two.
struct CellField {
    std::size_t first, width;
    int decimals;
};
constexpr CellField kCellFields[6] = {{7, 9, 3}, {16, 9, 3}, {25, 9, 3}, {34, 7, 2}, {41, 7, 2}, {48, 7, 2}};

// S1, S2, S3 in columns 11-20, 21-30, 31-40 with six decimals and U in 46-55 with five.
constexpr CellField kScaleFields[4] = {{11, 10, 6}, {21, 10, 6}, {31, 10, 6}, {46, 10, 5}};

bool PutCellFields(char* line, CellField const (&fields)[6], double const* const (&values)[6]) {
    for (int i = 0; i < 6; ++i)
        if (!orv::Numbers::PutFixed(line + fields[i].first - 1, fields[i].width, *values[i], fields[i].decimals))
            return false;
    return true;
}

}  // namespace

bool pdbData::CRYST1::Read(char const* raw) {
    Line const line(raw);
    group[0] = '\0';
    z = 0;
    double* values[6] = {&a, &b, &c, &alpha, &beta, &gamma};
    for (int i = 0; i < 6; ++i) {
        auto const reading =
            orv::Numbers::ReadReal(line.Columns(kCellFields[i].first, kCellFields[i].first + kCellFields[i].width - 1));
        if (!reading) return false;
        *values[i] = reading.value;
    }
    // A cell is taken only when it can be written back into its columns.
    char scratch[64];
    double const* const written[6] = {&a, &b, &c, &alpha, &beta, &gamma};
    if (!PutCellFields(scratch, kCellFields, written)) return false;
    std::string space = line.Columns(56, 66);
    std::size_t const first = space.find_first_not_of(" \t\r\n");
    std::size_t const last = space.find_last_not_of(" \t\r\n");
    space = first == std::string::npos ? std::string() : space.substr(first, last - first + 1);
    CopyField(space, group, sizeof group);
    // Z, the number of molecules in the cell, is written back and not used otherwise.
    auto const molecules = orv::Numbers::ReadInteger(line.Columns(67, 70), 0, 9999);
    if (molecules) z = static_cast<std::uint16_t>(molecules.value);
    return group[0] != '\0';
}

int pdbData::CRYST1::Write(char* buffer) const {
    // Space group in columns 56-66, Z right-aligned in 67-70.
    std::memcpy(buffer, "CRYST1", 6);
    double const* const values[6] = {&a, &b, &c, &alpha, &beta, &gamma};
    if (!PutCellFields(buffer, kCellFields, values))
        ORV_RAISE("pdbIO", "The crystal cell does not fit the columns of a CRYST1 line");
    buffer[54] = ' ';
    std::string const name(group, strnlen(group, 11));
    std::memset(buffer + 55, ' ', 11);
    std::memcpy(buffer + 55, name.data(), name.size());
    if (!orv::Numbers::PutInteger(buffer + 66, 4, z))
        ORV_RAISE("pdbIO", "The Z value " << z << " does not fit columns 67-70 of a CRYST1 line");
    buffer[70] = '\0';
    return 70;
}

bool pdbData::SCALE::Read(char const* raw) {
    Line const line(raw);
    n = static_cast<std::uint8_t>(line.Column(6) - '0');
    double* values[4] = {&s[0], &s[1], &s[2], &u};
    char scratch[64];
    for (int i = 0; i < 4; ++i) {
        CellField const& field = kScaleFields[i];
        auto const reading = orv::Numbers::ReadReal(line.Columns(field.first, field.first + field.width - 1));
        // A row is taken only when it can be written back into its columns.
        if (!reading || !orv::Numbers::PutFixed(scratch, field.width, reading.value, field.decimals)) {
            n = 255;
            std::memset(s, 0xFF, sizeof s);
            std::memset(&u, 0xFF, sizeof u);
            return false;
        }
        *values[i] = reading.value;
    }
    return true;
}

int pdbData::SCALE::Write(char* buffer) const {
    std::memset(buffer, ' ', 55);
    std::memcpy(buffer, "SCALE", 5);
    buffer[5] = static_cast<char>('0' + n);
    double const values[4] = {s[0], s[1], s[2], u};
    for (int i = 0; i < 4; ++i) {
        CellField const& field = kScaleFields[i];
        if (!orv::Numbers::PutFixed(buffer + field.first - 1, field.width, values[i], field.decimals))
            ORV_RAISE("pdbIO", "Row " << static_cast<int>(n) << " of the scale matrix does not fit the columns of a SCALE line");
    }
    buffer[55] = '\0';
    return 55;
}

void pdbData::CrystalInfo::Write(std::FILE* f) const {
    ORV_ASSERT_AS(f != nullptr, "f != NULL", "pdbIO", "Invalid argument");
    char line[128];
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
