// Single PDB lines: the first byte picks the record (atom, crystal cell or scale row), the
// rest is the line. The record is read and then written back the way the file writer
// writes it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <ostream>
#include <string>

#include "FuzzInput.h"
#include "pdbIO.h"

namespace {

using Chemistry::pdbData;

void AtomLine(char const* line) {
    pdbData::ATOM record;
    record.isHetatm = line[0] == 'H';
    record.Read(line);
    static std::ofstream nowhere;
    nowhere << record << record.res_pos;
    char position[64];
    if (record.WritePosition(position) != static_cast<int>(std::strlen(position))) __builtin_trap();
}

void CrystalLines(fuzz::Text const& line, bool cell) {
    static std::FILE* const null_file = std::fopen("/dev/null", "w");
    pdbData::CrystalInfo crystal;
    if (cell) {
        crystal.cryst.Read(line.c_str());
    } else {
        // The file reader takes only the rows 1 to 3.
        int const row = line.size() > 5 ? line.c_str()[5] - '1' : -1;
        if (row < 0 || row > 2) return;
        crystal.scale[row].Read(line.c_str());
    }
    crystal.Write(null_file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    if (size == 0) return 0;
    fuzz::Text const line(data + 1, size - 1);
    std::cerr.setstate(std::ios::badbit);
    try {
        switch (data[0] % 3) {
            case 0: AtomLine(line.c_str()); break;
            case 1: CrystalLines(line, true); break;
            default: CrystalLines(line, false); break;
        }
    } catch (char const*) {
    }
    return 0;
}
