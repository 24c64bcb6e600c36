#include "ParameterFileCheck.h"

#include "TextEncoding.h"
#include "TextLines.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>
#include <sys/stat.h>

namespace {

bool isParameterSection(std::string_view name) {
    static constexpr std::array<std::string_view, 6> kSections = {
        "RotLib", "HydrogenBonds", "VdW_EnergyFunction", "SelfEnergyDifferenceThresholds", "Params_ALL",
        "Tupex3AtomRadius"};
    for (std::string_view const section : kSections)
        if (name == section) return true;
    return name.starts_with("Extra_");
}

// The section name of a "[name]" line (blanks around it and inside the brackets
// ignored); empty for any other line.
std::string_view SectionName(std::string_view line) {
    auto const blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return {};
    line = line.substr(1, line.size() - 2);
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    return line;
}

bool isAtomRecord(std::string_view line) { return line.starts_with("ATOM  ") || line.starts_with("HETATM"); }

}  // namespace

namespace TUPEX {

std::string ParameterFileProblem(char const* path) {
    struct stat info {};
    if (stat(path, &info) != 0) return std::strerror(errno);
    if (S_ISDIR(info.st_mode)) return "it is a directory";
    // Opening a FIFO that nobody writes would wait for ever.
    if (!S_ISREG(info.st_mode)) return "it is not a regular file";
    std::ifstream file(path);
    if (!file) return std::strerror(errno != 0 ? errno : EACCES);
    bool empty = true;
    bool atomRecords = false;
    bool sections = false;
    std::string line;
    constexpr std::size_t kWhole = static_cast<std::size_t>(-1);
    std::size_t number = 0;
    for (orv::LineRead read; orv::ReadTextLine(file, line, kWhole, read);) {
        if (++number == 1) {
            if (auto const encoding = orv::ForeignEncodingOf(line))
                return "it is " + encoding->what + ", and a parameter file is read as plain text: " + encoding->advice;
            // An editor's byte-order mark is no part of the first line, as the INI reader reads it.
            line.erase(0, orv::ByteOrderMarkLength(line));
        }
        // A NUL byte anywhere refuses the file, before or after its sections: the INI reader
        // would take the text around it for keys and values. A file filled with zeros is
        // refused at its first byte, not read whole.
        if (read.nul_column != 0)
            return "it holds a NUL byte on line " + std::to_string(number) + ", column " +
                   std::to_string(read.nul_column) + ": a parameter file is text";
        empty = false;
        sections = sections || isParameterSection(SectionName(line));
        atomRecords = atomRecords || isAtomRecord(line);
    }
    if (sections) return {};
    if (empty) return "the file is empty";
    if (atomRecords) return "it is a PDB file";
    return "it has none of the sections of a parameter file";
}

}  // namespace TUPEX
