// The text form of the rotamer library: one rotamer per line, grouped by residue type and
// bin, with "#" header lines that carry the identification code and the generation date.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "CmnDef.h"
#include "NumberText.h"
#include "RotLibBinCheck.h"
#include "RotLibFile.h"
#include "RotLibMemo.h"
#include "TextStream.h"

namespace {

constexpr char kUnit[] = "RotLib";
constexpr int kLineBuffer = 512;
// One slot more than the largest bin, for the record line read ahead.
constexpr int kGroupBuffer = RotLibMemo::kMaxBinRotamers + 1;

// The reason an error text gives: its first line, after its "Error: ".
std::string FirstLine(char const* text) {
    std::string reason(text);
    if (std::size_t const start = reason.find("Error: "); start != std::string::npos) reason.erase(0, start + 7);
    reason.erase(std::min(reason.find('\n'), reason.size()));
    return reason;
}

// A line of the file as a message shows it: without its line end, control bytes as '?',
// cut after 120 characters.
std::string Shown(char const* line) {
    std::string shown(line);
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
    if (shown.size() > 120) shown = shown.substr(0, 120) + "...";
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7F) c = '?';
    return shown;
}

// Reads one record line of the file, naming the file and the line when it cannot be read.
void ReadRecord(RotamerInfo& record, char const* line, char const* path, int number) {
    try {
        record.Read(line, nullptr, nullptr);
    } catch (char const* text) {
        std::string const reason = FirstLine(text);
        if (reason.starts_with("Failed to parse line"))
            ORV_RAISE(kUnit, "The rotamer text library \"" << path << "\" line " << number << " cannot be read: \""
                                                          << Shown(line) << "\" is not a rotamer line (a residue "
                                                          << "name, seven whole numbers and nine decimal numbers)");
        ORV_RAISE(kUnit, "The rotamer text library \"" << path << "\" line " << number << " cannot be read: " << reason
                                                      << ": \"" << Shown(line) << "\"");
    }
}

}  // namespace

RotamerLibrary* RotamerLibrary::FromTextFile(char const* path) {
    FILE* rlFILE = std::fopen(path, "rt");
    if (rlFILE == NULL)
        ORV_RAISE(kUnit, "Failed to read text rotamer lirary from \"" << path << "\" (" << std::strerror(errno) << ")");
    auto library = std::make_unique<RotLibMemo>();
    library->LoadFromTextFile(rlFILE, path);
    return library.release();
}

void RotLibMemo::LoadFromTextFile(FILE* rlFILE, char const* path) {
    RotLibFile const file(rlFILE);
    Clear();
    path_ = path != nullptr ? path : "";

    char rotLibLine[kLineBuffer];
    // The number of the file's line that the last read began (a longer line than the
    // buffer is read in pieces).
    int line_number = 0;
    bool line_start = true;
    auto read_line = [&]() {
        if (std::fgets(rotLibLine, kLineBuffer, rlFILE) == NULL) return false;
        if (line_start) ++line_number;
        line_start = std::strchr(rotLibLine, '\n') != nullptr;
        return true;
    };
    // Header lines may stand anywhere; the last one that names a value wins.
    auto header_or_skipped = [this, &rotLibLine, &line_number, path]() {
        if (rotLibLine[0] == '#') {
            if (char const* id_str = std::strstr(rotLibLine, "Identification code")) {
                // A line ending right after the words has no number.
                bool const has_text = std::strlen(id_str) >= 20;
                if (!has_text || std::sscanf(id_str + 20, "%u", &id) != 1)
                    ORV_RAISE(kUnit, "The rotamer text library \"" << path << "\" line " << line_number
                                                                  << ": Identification code is invalid: \""
                                                                  << Shown(rotLibLine) << "\"");
            }
            if (char const* date_str = std::strstr(rotLibLine, "Date")) {
                std::memset(date, 0, sizeof date);
                if (std::strlen(date_str) >= 5) {
                    std::strncpy(date, date_str + 5, 24);
                    if (char* end = std::strchr(date, '\n')) std::memset(end, 0, date + 25 - end);
                }
            }
            return true;
        }
        return std::strncmp(rotLibLine, "MSE", 3) == 0;
    };

    bool have_line = false;
    while ((have_line = read_line())) {
        if (!header_or_skipped()) break;
    }
    if (!have_line)
        ORV_RAISE(kUnit, "Can't load rotamer library from an empty file: the rotamer text library \"" << path_
                                                                                                   << "\" holds no rotamer line");

    RotamerInfo group[kGroupBuffer];
    int lines[kGroupBuffer];
    int count = 1;
    ReadRecord(group[0], rotLibLine, path_.c_str(), line_number);
    lines[0] = line_number;
    while (read_line()) {
        if (header_or_skipped()) continue;
        RotamerInfo& next = group[count];
        ReadRecord(next, rotLibLine, path_.c_str(), line_number);
        lines[count] = line_number;
        if (next.residueType() == group[0].residueType() && next.bin() == group[0].bin()) {
            ++count;
            if (count >= kGroupBuffer)
                ORV_RAISE(kUnit, "The rotamer text library \"" << path_ << "\" lines " << lines[0] << " to "
                                                              << line_number << ": too many rotamers in one bin (at most "
                                                              << kGroupBuffer - 1 << ")");
            continue;
        }
        CloseTextGroup(group, lines, count, path);
        group[0] = next;
        lines[0] = lines[count];
        count = 1;
    }
    CloseTextGroup(group, lines, count, path);
}

void RotLibMemo::CloseTextGroup(RotamerInfo* group, int const* lines, int count, char const* path) {
    std::uint8_t const prevResType = group[0].residueType();
    if (rotamers_chunk[prevResType] == nullptr) {
        rotamers_number[prevResType] = static_cast<std::uint16_t>(count);
        rotamers_chunk[prevResType] = AllocateChunk(static_cast<std::size_t>(kBins) * count);
        ORV_ASSERT_AS(rotamers_chunk[prevResType] != NULL,
                      "rotamers_chunk[ prevResType ] != NULL", kUnit, "Memory allocation failed");
    }
    Chemistry::ResidueType const type(prevResType, 0);
    std::string const file = std::string("The rotamer text library \"") + path + "\"";
    orv::TextStream bin;
    bin << type.Name() << " at phi " << group[0].Phi() << ", psi " << group[0].Psi();
    // Every bin of a type lists its rotamers; a file cut short ends in a bin with fewer.
    if (NumberOfRotamers(type) != count)
        ORV_RAISE(kUnit, file << " lines " << lines[0] << " to " << lines[count - 1] << ": Number of rotamers mismatch "
                              << "within the same amino acid type: " << count << " rotamers of " << bin.str()
                              << ", where the first bin of " << type.Name() << " has " << NumberOfRotamers(type));

    auto check_sum = [&]() {
        double p_sum = 0.0;
        for (int k = 0; k < count; ++k) p_sum += group[k].probability;
        if (!(std::fabs(p_sum - 1.0) < count * 5e-7))
            ORV_RAISE(kUnit, file << " lines " << lines[0] << " to " << lines[count - 1]
                                  << ": the probabilities of the rotamers of " << bin.str() << " sum to "
                                  << orv::Numbers::General(p_sum, 9) << ", not 1");
    };
    // The values the binary library refuses when it reads the bin are refused here, with
    // the same checks, naming the lines; the sum as the binary library adds it, in the
    // bin's stored order (records of equal probability keep their order in the file).
    for (int k = 0; k < count; ++k)
        if (std::string const fault = RotLibCheck::RecordFault(group[k], type.ChiNumberRLE()); !fault.empty())
            ORV_RAISE(kUnit, file << " line " << lines[k] << ": a rotamer of " << type.Name() << " at phi "
                                  << group[k].Phi() << ", psi " << group[k].Psi() << " has " << fault
                                  << " (out of range)");
    check_sum();
    std::stable_sort(group, group + count, RotamerInfo::ProbabilityGreater);
    check_sum();
    if (std::string const fault = RotLibCheck::SumFault(group, count); !fault.empty())
        ORV_RAISE(kUnit, file << " lines " << lines[0] << " to " << lines[count - 1]
                              << ": the probabilities of the rotamers of " << type.Name() << " at phi "
                              << group[0].Phi() << ", psi " << group[0].Psi() << " " << fault);

    std::copy(group, group + count, rotamers_chunk[prevResType] + group[0].bin() * count);
}

void RotamerLibrary::WriteAsText(char const* path) const {
    RotLibFile const file(std::fopen(path, "w"));
    FILE* const f = file.get();
    ORV_ASSERT(f != NULL, kUnit, "Can't open file for writing");
    std::fprintf(f, "# Identification code   %u\n# Date  %.24s\n#\n", Id(), GenDate());
    char line[256];
    // ALA and GLY, the last two codes, have no chi angles and are never written.
    for (int code = 0; code < 18; ++code) {
        Chemistry::ResidueType const type(code, 0);
        for (int phi = -180; phi < 180; phi += 10) {
            for (int psi = -180; psi < 180; psi += 10) {
                std::int16_t count = 0;
                RotamerInfo const* const bin = GetRotamers(type, phi, psi, &count, -1.0);
                for (int k = 0; k < count; ++k) {
                    bin[k].WriteAsText(line);
                    std::fprintf(f, "%s\n", line);
                }
            }
        }
    }
}
