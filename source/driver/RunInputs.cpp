#include "RunInputs.h"

#include "AtomID.h"
#include "CmnDef.h"
#include "CrystalMovements.h"
#include "CrystalSymOps.h"
#include "CrystalSymmetryOperator.h"
#include "FrameAtoms.h"
#include "NumberText.h"
#include "Paths.h"
#include "PointCells.h"
#include "StopWatch.h"
#include "RecordAtomName.h"
#include "SymmetryClashes.h"
#include "TextEncoding.h"
#include "TextLines.h"
#include "aaResType.h"

#include <algorithm>
#include <optional>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Tupex4 {

namespace {

constexpr char kUnit[] = "Tupex4_Exe";

// The residues left out of the model that a refusal of a sequence file names; the rest
// are counted, so that the refusal stays within the length of an error text.
constexpr std::size_t kMostResiduesNamed = 10;

// How a character of an input file is shown in a message: itself when printable, else
// its code.
std::string Shown(char c) {
    auto const code = static_cast<unsigned char>(c);
    if (code >= 0x20 && code < 0x7F) return std::string("'") + c + "'";
    static char const digits[] = "0123456789ABCDEF";
    return std::string("the byte 0x") + digits[code >> 4] + digits[code & 15];
}

// A piece of an input file as a message shows it: control and non-ASCII bytes as '?' (a
// NUL byte would end the message, an escape sequence would reach the terminal), cut after
// `longest` characters.
std::string Printable(std::string_view text, std::size_t longest) {
    std::string shown(text.substr(0, longest));
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    if (text.size() > longest) shown += "...";
    return shown;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::vector<std::string> Words(std::string const& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// A word that names a residue by its three letters ("THR", "thr").
bool IsResidueName(std::string const& word) {
    if (word.size() != 3) return false;
    std::string upper = word;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    Chemistry::ResidueType const type(upper.c_str(), false);
    return type.Code >= 0 && type.Code < Chemistry::ResidueType::NumberOfTypes;
}

// A word that starts with a number: a sign, a point, then a digit.
bool StartsANumber(std::string const& word) {
    std::size_t i = 0;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
    if (i < word.size() && word[i] == '.') ++i;
    return i < word.size() && std::isdigit(static_cast<unsigned char>(word[i]));
}

// The whole text of a file, read once (it may be a FIFO).
std::string WholeText(std::string const& path) {
    std::FILE* const file = orv::OpenFileOrDie("rb", path.c_str());
    std::string text;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    std::fclose(file);
    return text;
}

// The lines of a text input (the sequence or the symmetry operators), read once (it may
// be a FIFO) in the memory one line takes: the first without an editor's byte-order mark.
// A file in UTF-16 or a gzip-compressed one, and a NUL byte (a file that is no text, or
// one filled with zeros), are refused naming the file, as `kind` names it.
class InputLines {
public:
    InputLines(std::string const& path, char const* kind)
        : path_(path), kind_(kind), file_(orv::OpenFileOrDie("rb", path.c_str())) {}
    ~InputLines() { std::fclose(file_); }
    InputLines(InputLines const&) = delete;
    InputLines& operator=(InputLines const&) = delete;

    // The next line, without its line end; false when none is left.
    bool Next(std::string& line) {
        constexpr std::size_t kWhole = static_cast<std::size_t>(-1);
        orv::LineRead read;
        if (!orv::ReadTextLine(file_, line, kWhole, read)) return false;
        ++number_;
        if (number_ == 1) {
            if (auto const encoding = orv::ForeignEncodingOf(line))
                ORV_RAISE(kUnit, "The " << kind_ << " \"" << path_ << "\" is " << encoding->what
                                        << ", and Tupex4 reads plain text: " << encoding->advice);
            line.erase(0, orv::ByteOrderMarkLength(line));
        }
        if (read.nul_column != 0)
            ORV_RAISE(kUnit, "Line " << number_ << " of the " << kind_ << " \"" << path_ << "\" holds a NUL byte in column "
                                     << read.nul_column << ": a " << kind_ << " is text");
        return true;
    }
    // The number of the line read last, from 1.
    std::size_t Number() const { return number_; }

private:
    std::string const& path_;
    char const* kind_;
    std::FILE* file_;
    std::size_t number_ = 0;
};

// The number (from 1) and the text, without its line end, of the first line of a PDB file
// that `matches`; {0, ""} when none does. Only a regular file is read again (a FIFO that
// gave the structure has nothing more to give): nothing for any other.
std::optional<std::pair<std::size_t, std::string>> FirstLineWhere(std::string const& path,
                                                   bool (*matches)(std::string const&, std::string const&),
                                                   std::string const& wanted) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    std::istringstream file(WholeText(path));
    std::size_t number = 0;
    for (std::string line; orv::ReadTextLine(file, line);) {
        ++number;
        if (matches(line, wanted)) return std::pair{number, line};
    }
    return std::pair<std::size_t, std::string>{0, ""};
}

}  // namespace

std::string ReadSequence(std::string const& path) {
    InputLines file(path, "sequence file");
    std::string letters;
    std::size_t header_line = 0;   // the line of the FASTA header, 0 when none was seen
    std::size_t first_letter_line = 0;
    std::size_t end_mark_line = 0;  // the line of the "*" that ends the sequence
    std::size_t number = 0;
    std::vector<std::string> words;
    std::string foreign;  // the first character that is no residue code, where it stands
    // The first fault of the file is the one named: a character that is no residue code
    // comes before a fault found later (a PDB file read as a sequence has digits on its
    // first line, long before any "*").
    auto const refuse_foreign = [&] {
        if (!foreign.empty())
            ORV_RAISE(kUnit, "The sequence file \"" << path << "\" holds " << foreign
                                                     << ", which is not a one-letter code of the 20 amino acids");
    };
    for (std::string line; file.Next(line);) {
        number = file.Number();
        if (!line.empty() && line.front() == '>') {
            if (header_line != 0 || first_letter_line != 0) {
                refuse_foreign();
                ORV_RAISE(kUnit, "The sequence file \"" << path << "\" holds more than one sequence: a second FASTA record "
                                                         << "starts on line " << number
                                                         << " (one sequence of one-letter codes is read)");
            }
            header_line = number;
            continue;
        }
        for (std::string& word : Words(line)) words.push_back(std::move(word));
        for (std::size_t column = 0; column < line.size(); ++column) {
            char const c = line[column];
            if (IsBlank(c)) continue;
            if (end_mark_line != 0) {
                refuse_foreign();
                ORV_RAISE(kUnit, "The sequence file \"" << path << "\" goes on after the \"*\" that ends its sequence on line "
                                                         << end_mark_line << ": " << Shown(c) << " on line " << number
                                                         << ", column " << column + 1);
            }
            if (c == '*') {
                end_mark_line = number;
                continue;
            }
            bool const letter = std::isalpha(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 128;
            signed char const code = letter ? Chemistry::ResidueType::FromLetter(c, false).Code : -1;
            if (code < 0 || code >= Chemistry::ResidueType::NumberOfTypes) {
                if (foreign.empty())
                    foreign = Shown(c) + " on line " + std::to_string(number) + ", column " + std::to_string(column + 1);
                continue;
            }
            if (first_letter_line == 0) first_letter_line = number;
            letters.push_back(c);
        }
    }
    // "THR THR ALA": residue names written out, which would read as other residues letter
    // by letter. A one-letter sequence in groups of three letters that all happen to name
    // residues is not a sequence anyone writes.
    if (words.size() >= 2 && std::all_of(words.begin(), words.end(), IsResidueName))
        ORV_RAISE(kUnit, "The sequence file \"" << path << "\" holds three-letter residue names (\"" << words[0] << " "
                                                 << words[1] << " ...\"): the sequence is read as one-letter codes");
    refuse_foreign();
    if (letters.empty())
        ORV_RAISE(kUnit, "The sequence file \"" << path << "\" holds no one-letter residue code");
    return letters;
}

namespace {

// The unit quaternion of a rotation matrix (x, y, z, w), of either sign.
std::array<double, 4> Quaternion(orv::Math::Matrix3x3 const& r) {
    double const trace = r(0, 0) + r(1, 1) + r(2, 2);
    if (trace > 0) {
        double const s = std::sqrt(trace + 1.0) * 2.0;
        return {(r(2, 1) - r(1, 2)) / s, (r(0, 2) - r(2, 0)) / s, (r(1, 0) - r(0, 1)) / s, s / 4.0};
    }
    if (r(0, 0) > r(1, 1) && r(0, 0) > r(2, 2)) {
        double const s = std::sqrt(1.0 + r(0, 0) - r(1, 1) - r(2, 2)) * 2.0;
        return {s / 4.0, (r(0, 1) + r(1, 0)) / s, (r(0, 2) + r(2, 0)) / s, (r(2, 1) - r(1, 2)) / s};
    }
    if (r(1, 1) > r(2, 2)) {
        double const s = std::sqrt(1.0 + r(1, 1) - r(0, 0) - r(2, 2)) * 2.0;
        return {(r(0, 1) + r(1, 0)) / s, s / 4.0, (r(1, 2) + r(2, 1)) / s, (r(0, 2) - r(2, 0)) / s};
    }
    double const s = std::sqrt(1.0 + r(2, 2) - r(0, 0) - r(1, 1)) * 2.0;
    return {(r(0, 2) + r(2, 0)) / s, (r(1, 2) + r(2, 1)) / s, s / 4.0, (r(1, 0) - r(0, 1)) / s};
}

}  // namespace

// Each movement is filed under the grid cell of its seven numbers, once with its quaternion
// and once with the quaternion's negative (both stand for the rotation). Movements that
// repeat each other differ by less than 0.001 in each number of u and by less than
// 0.000354 in each of the quaternion (of the nearer sign), as the header says. A cell is
// three times that reach wide in each number, so a movement is compared with those filed
// in its own cell and, in each number that lies within reach of its cell's edge, in the
// neighbour on that side. Cells that narrow keep the movements compared few where distinct
// operators lie as close together as they may; a candidate whose numbers lie beyond the
// reach is passed over before its movements are composed.
std::optional<std::pair<std::size_t, std::size_t>> FirstRepeatedMovement(
    std::vector<crystal_movements::Movement> const& movements) {
    constexpr int kNumbers = 7;
    constexpr double kCells[kNumbers] = {0.003, 0.003, 0.003, 0.00107, 0.00107, 0.00107, 0.00107};
    // The reach in u and in the quaternion, with a margin far above rounding.
    constexpr double kReaches[kNumbers] = {0.001001, 0.001001, 0.001001, 0.000355, 0.000355, 0.000355, 0.000355};
    using Numbers = std::array<double, kNumbers>;
    using Cell = std::array<std::int64_t, kNumbers>;
    struct CellHash {
        std::size_t operator()(Cell const& cell) const {
            std::uint64_t h = 0x9E3779B97F4A7C15ull;
            for (std::int64_t const c : cell) h = (h ^ static_cast<std::uint64_t>(c)) * 0x100000001B3ull;
            return static_cast<std::size_t>(h ^ (h >> 29));
        }
    };
    auto const withinReach = [&](Numbers const& a, Numbers const& b) {
        bool near = true;
        for (int d = 0; d < 3 && near; ++d) near = std::fabs(a[d] - b[d]) < kReaches[d];
        if (!near) return false;
        bool same = true;
        bool opposite = true;
        for (int d = 3; d < kNumbers; ++d) {
            same = same && std::fabs(a[d] - b[d]) < kReaches[d];
            opposite = opposite && std::fabs(a[d] + b[d]) < kReaches[d];
        }
        return same || opposite;
    };
    // Each cell names its latest entry and each entry the one filed before it in its cell;
    // entry 2i files movement i with its quaternion, 2i + 1 with the quaternion's negative.
    constexpr std::size_t kNone = SIZE_MAX;
    std::unordered_map<Cell, std::size_t, CellHash> latest;
    latest.reserve(2 * movements.size());
    std::vector<std::size_t> earlier(2 * movements.size(), kNone);
    auto const file = [&](Cell const& cell, std::size_t entry) {
        auto const [found, added] = latest.try_emplace(cell, entry);
        if (!added) {
            earlier[entry] = found->second;
            found->second = entry;
        }
    };
    std::vector<Numbers> numbers(movements.size());
    for (std::size_t i = 0; i < movements.size(); ++i) {
        crystal_movements::Movement const& m = movements[i];
        orv::Math::Vector3D const u = m.rotation.Transposed() * m.translation;
        std::array<double, 4> const q = Quaternion(m.rotation);
        Numbers const& own_numbers = numbers[i] = {u[0], u[1], u[2], q[0], q[1], q[2], q[3]};
        Cell own{};
        Cell toward{};
        int neighbours = 0;
        bool finite = true;
        for (int d = 0; d < kNumbers && finite; ++d) {
            double const scaled = own_numbers[d] / kCells[d];
            finite = std::isfinite(scaled);
            double const floor = std::floor(scaled);
            own[d] = finite ? static_cast<std::int64_t>(floor) : 0;
            // The neighbour on the nearer side, where a number within reach may lie.
            double const part = scaled - floor;
            if (std::min(part, 1 - part) * kCells[d] < kReaches[d]) {
                toward[d] = part < 0.5 ? -1 : 1;
                neighbours |= 1 << d;
            }
        }
        // A movement with a number out of range is within 0.001 of no other.
        if (!finite) continue;
        std::optional<std::size_t> first;
        for (int corner = 0; corner < (1 << kNumbers); ++corner) {
            if ((corner & ~neighbours) != 0) continue;
            Cell cell = own;
            for (int d = 0; d < kNumbers; ++d)
                if ((corner >> d) & 1) cell[d] += toward[d];
            auto const found = latest.find(cell);
            if (found == latest.end()) continue;
            for (std::size_t entry = found->second; entry != kNone; entry = earlier[entry]) {
                std::size_t const k = entry / 2;
                if ((!first || k < *first) && withinReach(numbers[k], own_numbers) &&
                    !workspace_detail::isNotIdentity(movements[k].Inverse().Then(m), 0.001))
                    first = k;
            }
        }
        if (first) return std::make_pair(i, *first);
        file(own, 2 * i);
        Cell negative = own;
        for (int d = 3; d < kNumbers; ++d)
            negative[d] = static_cast<std::int64_t>(std::floor(-own_numbers[d] / kCells[d]));
        if (negative != own) file(negative, 2 * i + 1);
    }
    return std::nullopt;
}

void ReadSymmetryOperators(std::string const& path, Chemistry::CrystalSymmetryOperators& operators) {
    InputLines file(path, "symmetry-operator file");
    struct Taken {
        crystal_movements::Movement movement;
        std::size_t line;
    };
    std::vector<Taken> taken;
    // Lines that are skipped or read otherwise than they may look are each named, up to a
    // bound, so that a large file of something else gives a short report.
    constexpr std::size_t kNamedLines = 20;
    std::size_t unreadable = 0;
    std::size_t named = 0;
    auto const warn = [&](std::string const& text) {
        if (++named > kNamedLines) return;
        orv::Color::Scope colour(orv::kWarningColor);
        orv::get_printf_ptr()("%s", text.c_str());
    };
    std::size_t number = 0;
    for (std::string line; file.Next(line);) {
        number = file.Number();
        // Lines of fewer than five characters before the line end, and blank lines, hold no
        // operator.
        if (line.size() + 1 < 6 || line.find_first_not_of(" \t\v\f") == std::string::npos) continue;
        Chemistry::CrystalSymmetryOperator op{};
        std::string reason;
        try {
            op.Read(line.c_str());
        } catch (char const* text) {
            reason = orv::ErrorReason(text);
        }
        if (!reason.empty()) {
            ++unreadable;
            warn("\n\nThe following movement on line " + std::to_string(number) + " of " + path +
                 " is invalid and will be skipped (" + Printable(reason, 200) + "):\n" + Printable(line, 200) + "\n\n");
            continue;
        }
        // The first character is the line's tag: a line that begins with a number would
        // lose that number's first character to it.
        if (line.size() > 1 && std::strchr("+-.0123456789", line[0]) != nullptr &&
            std::strchr(".0123456789", line[1]) != nullptr)
            warn("\nWarning! Line " + std::to_string(number) + " of the symmetry-operator file \"" + path +
                 "\" begins with a number: its first character '" + line[0] + "' is read as the line's tag, "
                 "not as part of the first angle (a line is a tag character, then six numbers)\n");
        // Six numbers and no more: the line of a matrix, or of another format, read as an
        // operator would give another movement than the one meant. (The sixth number may
        // end at the shift bracket, which then stands in its word.)
        std::vector<std::string> const words = Words(line.substr(1));
        if (words.size() > 6 && words[5].find('[') == std::string::npos && StartsANumber(words[6]))
            ORV_RAISE(kUnit, "Line " << number << " of the symmetry-operator file \"" << path << "\" holds more numbers "
                                     << "than the six of an operator (three rotation angles and a translation): \""
                                     << Printable(words[6], 40) << "\" follows them");
        double const largest = Chemistry::CrystalSymmetryOperator::kLargestTranslation;
        for (int axis = 0; axis < 3; ++axis)
            if (!(std::fabs(op.translation[axis]) <= largest))
                ORV_RAISE(kUnit, "Line " << number << " of the symmetry-operator file \"" << path << "\" translates the "
                                         << "structure by " << orv::Numbers::General(op.translation[axis], 9)
                                         << " A along " << "xyz"[axis] << ": a translation must lie from "
                                         << orv::Numbers::General(-largest, 9) << " to "
                                         << orv::Numbers::General(largest, 9) << " A along each axis, as no larger one "
                                         << "brings an image of atoms within the PDB coordinate columns (-999.999 "
                                         << "to 9999.999) back within them");
        crystal_movements::Movement const movement = crystal_movements::FromPackedAngles(op.angles, op.translation);
        // The workspace visits every operator's image once: an operator that leaves the
        // structure where it is, or takes it where an earlier one did, has no image of its own.
        if (!workspace_detail::isNotIdentity(movement, 0.001))
            ORV_RAISE(kUnit, "Line " << number << " of the symmetry-operator file \"" << path
                                     << "\" leaves the structure in place (within 0.001): it is no symmetry operator");
        if (!operators.insert(op).second) continue;  // the very same numbers: taken once
        if (operators.size() > kMostSymmetryOperators)
            ORV_RAISE(kUnit, "The symmetry-operator file \"" << path << "\" holds more than " << kMostSymmetryOperators
                                                          << " operators (line " << number
                                                          << " adds one more), the most a run takes");
        taken.push_back({movement, number});
    }
    if (named > kNamedLines) {
        orv::Color::Scope colour(orv::kWarningColor);
        orv::get_printf_ptr()("\nWarning! %zu more lines of %s are not named above (%zu lines in all are invalid and "
                              "skipped)\n",
                              named - kNamedLines, path.c_str(), unreadable);
    }
    std::vector<crystal_movements::Movement> movements;
    movements.reserve(taken.size());
    for (Taken const& t : taken) movements.push_back(t.movement);
    if (auto const repeat = FirstRepeatedMovement(movements))
        ORV_RAISE(kUnit, "Line " << taken[repeat->first].line << " of the symmetry-operator file \"" << path
                                 << "\" repeats the operator of line " << taken[repeat->second].line
                                 << " (within 0.001): duplicated symmetry operators are not allowed");
    if (operators.empty()) ORV_RAISE(kUnit, "No symmetry operator could be read from " << path);
}

void CheckFrame(std::string const& path, Chemistry::pdbData const& frame,
                Chemistry::pdbData::ReadReport const& reading) {
    std::size_t const atoms = frame.records.size();
    if (std::string const& malformed = reading.allAtomLinesMalformed; !malformed.empty())
        ORV_RAISE(kUnit, "The frame file " << path << " holds no atom that can be read: " << malformed);
    if (atoms == 0) ORV_RAISE(kUnit, "The frame file " << path << " holds no atom");
    if (atoms > kMostFrameAtoms)
        ORV_RAISE(kUnit, "The frame file " << path << " holds " << atoms << " atoms: a frame may hold at most "
                                           << kMostFrameAtoms << " atoms");
    for (std::size_t i = 0; i < atoms; ++i) {
        Chemistry::pdbData::ATOM const& record = *frame.records[i];
        float const coordinates[3] = {record.x, record.y, record.z};
        for (int axis = 0; axis < 3; ++axis)
            if (!UsablePosition(coordinates[axis], 0, 0))
                ORV_RAISE(kUnit, "Atom " << i + 1 << " of the frame file " << path << ", \"" << record.name
                                         << "\" of residue " << record.res_pos << ", lies at " << "xyz"[axis] << " = "
                                         << orv::Numbers::General(coordinates[axis], 7)
                                         << ": a frame's coordinates must lie above -10000 and below 10000 A");
    }
}

void CheckAtomNames(std::string const& path, Chemistry::pdbData const& structure) {
    for (Chemistry::pdbData::ATOM const* record : structure.records) {
        // Only the amino acids are modelled; the atoms of any other residue (DNA, whose
        // older names [ O1P] are none the model could hold) are left out, whatever
        // their names.
        if (Chemistry::ResidueType(record->resName, false).Code == Chemistry::ResidueType::Unknown) continue;
        // A word the model cannot hold as a name is left out with the atom it names.
        if (Chemistry::IsOneWordName(*record)) continue;
        try {
            Chemistry::AtomId const name(record->name);
        } catch (char const*) {
            // The line the record was read from (a chain made of a segment is filed under
            // another chain than its line's blank one).
            std::size_t const line = record->origin.line;
            std::string const where = line != 0 ? "Line " + std::to_string(line) + " of the PDB file"
                                                : std::string("The PDB file");
            ORV_RAISE(kUnit, where << " \"" << path << "\" holds '" << record->name << "' in columns 13-16 (residue "
                                   << record->res_pos << "), which is not an atom name");
        }
    }
}

void CheckServingResidues(RunSettings const& settings, RunInputs const& inputs,
                          Chemistry::pdbData::ReadReport const& reading) {
    using residue_backbones::Backbone;
    Chemistry::pdbData const& input = inputs.input;
    if (input.records.empty()) {
        std::string const& malformed = reading.allAtomLinesMalformed;
        ORV_RAISE(kUnit, "No residue of " << settings.input << " has a complete backbone: "
                                          << (malformed.empty() ? "it holds no ATOM record (HETATM records are not read)"
                                                                : malformed));
    }
    if (!settings.sequence.empty()) {
        // The letters follow the residues of the input file in order, one each; with a
        // residue left out of the model, every later letter would land on the wrong
        // residue. A short sequence is refused naming the residues left out too, so that
        // the user meets both faults at once, not the second after mending the first.
        std::size_t const residues = input.InputResIdSeq.size();
        std::size_t left_out = 0;
        // The residues named, grouped by why they are left out, in the order first met.
        std::vector<std::pair<std::string, std::vector<std::string>>> named;
        for (Chemistry::pdbData::ResidueID const& id : input.InputResIdSeq) {
            Chemistry::Residue const* residue = inputs.protein.FindResidue(id);
            // A residue listed without records is a modified amino acid the reader named.
            Backbone const backbone = residue != nullptr ? residue_backbones::BackboneOf(*residue) : Backbone::Incomplete;
            if (backbone == Backbone::Complete) continue;
            if (left_out++ >= kMostResiduesNamed) continue;
            std::string const why = residue != nullptr ? residue_backbones::LeftOutBecause(backbone)
                                                       : "it is a modified amino acid that is not modelled";
            auto group =
                std::find_if(named.begin(), named.end(), [&why](auto const& kind) { return kind.first == why; });
            if (group == named.end()) group = named.insert(named.end(), {why, {}});
            group->second.push_back(Chemistry::PositionText(id));
        }
        std::ostringstream list;
        for (auto const& [why, ids] : named) {
            list << (list.tellp() > 0 ? "; " : "") << (ids.size() == 1 ? "residue " : "residues ");
            for (std::size_t k = 0; k < ids.size(); ++k) list << (k > 0 ? ", " : "") << ids[k];
            list << (ids.size() == 1 ? ", as " : ", each as ") << why;
        }
        if (left_out > kMostResiduesNamed) list << "; and " << left_out - kMostResiduesNamed << " more";
        bool const short_sequence = inputs.sequence.size() < residues;
        if (!short_sequence && left_out == 0) return;
        std::ostringstream refusal;
        if (short_sequence)
            refusal << "The sequence file \"" << settings.sequence << "\" holds " << inputs.sequence.size()
                    << " letters, fewer than the " << residues << " residues of the structure \"" << settings.input
                    << "\" (one letter per residue)";
        if (left_out != 0)
            refusal << (short_sequence ? ", and" : "The sequence file \"" + settings.sequence + "\"")
                    << " cannot be laid on the structure: its letters follow the " << residues
                    << " residues of the input in order, but " << left_out << " of them "
                    << (left_out == 1 ? "is" : "are") << " left out of the model (" << list.str()
                    << "): a sequence file needs every residue of the input modelled";
        ORV_RAISE(kUnit, refusal.str());
    }
    std::size_t complete = 0;
    std::size_t residues = 0;
    std::ostringstream first;
    for (Chemistry::Residue const* residue : inputs.protein.Residues->All) {
        ++residues;
        Backbone const backbone = residue_backbones::BackboneOf(*residue);
        if (backbone != Backbone::Complete) {
            if (first.tellp() == 0)
                first << "the first, residue " << Chemistry::PositionText(residue->pdbPos) << ", as " << residue_backbones::LeftOutBecause(backbone);
            continue;
        }
        ++complete;
        Chemistry::ResidueType const type = residue_backbones::ModelledType(*residue);
        if (type.Code >= 0 && type.Code < Chemistry::ResidueType::NumberOfTypes) return;
    }
    if (complete == 0)
        ORV_RAISE(kUnit, "No residue of " << settings.input << " has a complete backbone (N, CA, C and O at bonding "
                                          << "distances): all " << residues << " are left out of the model, "
                                          << first.str());
    ORV_RAISE(kUnit, "No residue of " << settings.input << " is of a known amino-acid type: the " << complete
                                      << " with a complete backbone are of none of the 20 amino acids");
}

void ComputeStructureSymmetry(std::string const& path, Chemistry::pdbData const& structure,
                              Chemistry::CrystalSymmetryOperators& operators) {
    Chemistry::pdbData::CrystalInfo const& info = structure.crystal_info;
    // A record the reader did not take: named with its line when the file holds one.
    auto const refuse = [&path](std::string const& kind) {
        auto const found = FirstLineWhere(
            path, [](std::string const& text, std::string const& tag) { return text.starts_with(tag); }, kind);
        if (!found)
            ORV_RAISE(kUnit, "The PDB file \"" << path << "\" has no readable " << kind
                                                << " record, from which -# takes the crystal symmetry");
        if (found->first != 0)
            ORV_RAISE(kUnit, "Line " << found->first << " of the PDB file \"" << path << "\" holds a " << kind
                                     << " record that cannot be read, from which -# takes the crystal symmetry: "
                                     << found->second);
        ORV_RAISE(kUnit, "The PDB file \"" << path << "\" has no " << kind
                                            << " record, from which -# takes the crystal symmetry");
    };
    if (info.cryst.group[0] == '\0') refuse("CRYST1");
    for (int row = 0; row < 3; ++row)
        if (info.scale[row].n != row + 1) refuse("SCALE" + std::to_string(row + 1));
    try {
        Chemistry::ComputeCrystalSymmetryOperators(operators, structure, kMostOrthogonalityError, kMostPackingError);
    } catch (char const* text) {
        // The reason alone: the error text's first line, after its "Error: ".
        std::string reason(text);
        if (std::size_t const start = reason.find("Error: "); start != std::string::npos) reason.erase(0, start + 7);
        reason.erase(std::min(reason.find('\n'), reason.size()));
        ORV_RAISE(kUnit, "The crystal records of the PDB file \"" << path << "\" give no crystal symmetry for -#: "
                                                                  << reason);
    }
}

namespace {

// Copies of a structure in a crystal lie apart: no C-alpha atom of a copy comes within
// this distance of one of the structure's own.
constexpr double kClosestCopies = 2.0;

// Refuses an operator that puts a copy of the structure onto the structure itself (a
// translation of an Angstrom, a rotation about an axis through it): every side chain
// would be packed against its own copy. The C-alpha atoms of the copy are looked up in
// cells of kClosestCopies around the structure's.
void CheckCopiesApart(std::string const& source, Chemistry::pdbData const& input,
                      Chemistry::CrystalSymmetryOperators const& operators) {
    struct Alpha {
        crystal_movements::Vector position;
        Chemistry::pdbData::ResidueID residue;
    };
    std::vector<Alpha> alphas;
    for (Chemistry::pdbData::ATOM const* record : input.records)
        if (std::strcmp(record->name, " CA ") == 0 && UsablePosition(record->x, record->y, record->z))
            alphas.push_back({crystal_movements::Vector{{record->x, record->y, record->z}}, record->res_pos});
    if (alphas.empty()) return;
    orv::PointCells<std::size_t> cells(kClosestCopies);
    for (std::size_t i = 0; i < alphas.size(); ++i) {
        crystal_movements::Vector const& at = alphas[i].position;
        cells.Add(at[0], at[1], at[2], i);
    }
    for (Chemistry::CrystalSymmetryOperator const& op : operators) {
        crystal_movements::Movement const movement = crystal_movements::FromPackedAngles(op.angles, op.translation);
        for (Alpha const& alpha : alphas) {
            crystal_movements::Vector const image = movement.Apply(alpha.position);
            cells.ForEachNear(image[0], image[1], image[2], [&](std::size_t const other) {
                double const distance = (image - alphas[other].position).Length();
                if (!(distance < kClosestCopies)) return;
                std::ostringstream numbers;
                for (double const value : op.angles) numbers << orv::Numbers::General(value, 9) << ' ';
                for (double const value : op.translation) numbers << ' ' << orv::Numbers::General(value, 9);
                ORV_RAISE(kUnit, "The symmetry operator " << numbers.str() << " of " << source
                                                          << " puts a copy of the structure onto the structure itself: "
                                                          << "the C-alpha atom of residue " << alpha.residue
                                                          << " of the copy lies " << orv::Numbers::Fixed(distance, 2)
                                                          << " A from that of residue " << alphas[other].residue
                                                          << " (copies in a crystal lie apart, C-alpha atoms at least "
                                                          << orv::Numbers::General(kClosestCopies) << " A)");
            });
        }
    }
}

}  // namespace

void CheckFrameApart(std::string const& frame_path, Chemistry::pdbData const& frame, std::string const& input_path,
                     Chemistry::Protein const& protein) {
    struct Placed {
        crystal_movements::Vector position;
        Chemistry::pdbData::ResidueID residue;
        char const* name;
    };
    // The backbone atoms the model keeps, looked up in cells of kSameAtom.
    std::vector<Placed> backbone;
    for (Chemistry::Residue const* residue : protein.Residues->All) {
        if (residue_backbones::BackboneOf(*residue) != residue_backbones::Backbone::Complete) continue;
        Chemistry::BackbonePointers const& bb = residue_backbones::ModelledLocation(*residue)->backbone;
        std::pair<Chemistry::Atom const*, char const*> const atoms[] = {
            {bb.N, " N  "}, {bb.CA, " CA "}, {bb.C, " C  "}, {bb.O, " O  "}};
        for (auto const& [atom, name] : atoms)
            backbone.push_back({crystal_movements::Vector{{atom->position.x, atom->position.y, atom->position.z}},
                                residue->pdbPos, name});
    }
    orv::PointCells<std::size_t> cells(kSameAtom);
    for (std::size_t i = 0; i < backbone.size(); ++i) {
        crystal_movements::Vector const& at = backbone[i].position;
        cells.Add(at[0], at[1], at[2], i);
    }
    // The nearest backbone atom within kSameAtom of a point, or none.
    auto const nearest = [&](crystal_movements::Vector const& point) -> std::optional<std::pair<std::size_t, double>> {
        std::optional<std::pair<std::size_t, double>> found;
        cells.ForEachNear(point[0], point[1], point[2], [&](std::size_t const i) {
            double const distance = (point - backbone[i].position).Length();
            if (distance < kSameAtom && (!found || distance < found->second)) found = {i, distance};
        });
        return found;
    };
    std::size_t on_structure = 0;
    std::ostringstream first;
    for (std::size_t i = 0; i < frame.records.size(); ++i) {
        Chemistry::pdbData::ATOM const& record = *frame.records[i];
        auto const found = nearest(crystal_movements::Vector{{record.x, record.y, record.z}});
        if (!found) continue;
        if (on_structure++ == 0) {
            Placed const& atom = backbone[found->first];
            first << "atom " << i + 1 << ", \"" << record.name << "\" of residue " << record.res_pos << ", lies "
                  << orv::Numbers::Fixed(found->second, 2) << " A from \"" << atom.name << "\" of residue "
                  << atom.residue << " of " << input_path;
        }
    }
    if (on_structure != 0)
        ORV_RAISE(kUnit, "The frame file " << frame_path << " holds atoms of the structure itself: " << first.str()
                                           << ", and " << on_structure << " of its " << frame.records.size()
                                           << " atoms lie within " << orv::Numbers::General(kSameAtom)
                                           << " A of a backbone atom of the structure (a frame holds the atoms "
                                           << "around the structure, not the structure: leave its residues out of "
                                           << "the frame)");
}

void ReadRunInputs(RunSettings const& settings, RunInputs& inputs) {
    if (!settings.symmetry.empty())
        ReadSymmetryOperators(settings.symmetry, inputs.operators);
    if (!settings.sequence.empty()) inputs.sequence = ReadSequence(settings.sequence);
    if (!settings.frame.empty()) {
        CheckFrame(settings.frame, inputs.frame, inputs.frame.ReadPDB(settings.frame.c_str(), nullptr, true));
    }
    orv::Utilities::StopWatchC watch;
    Chemistry::pdbData::ReadReport const reading = inputs.input.ReadPDB(settings.input.c_str(), nullptr, false);
    CheckAtomNames(settings.input, inputs.input);
    inputs.protein.Add(inputs.input, nullptr);
    CheckServingResidues(settings, inputs, reading);
    if (!settings.frame.empty()) CheckFrameApart(settings.frame, inputs.frame, settings.input, inputs.protein);
    if (settings.SymmetryFromInput())
        ComputeStructureSymmetry(settings.input, inputs.input, inputs.operators);
    if (!settings.symmetry.empty())
        CheckCopiesApart("the symmetry-operator file \"" + settings.symmetry + "\"", inputs.input, inputs.operators);
    else if (settings.SymmetryFromInput())
        CheckCopiesApart("the crystal records of \"" + settings.input + "\" (-#)", inputs.input, inputs.operators);
    orv::Utilities::PrintStopWatch(watch, "Loading_PDB_file");
}

}  // namespace Tupex4
