// Test helper: atom lines in the standard PDB column layout, and records read from them.
#pragma once

#include "pdbIO.h"

#include <cstdio>
#include <string>

namespace chemistry_test {

struct AtomSpec {
    char const* name;  // four columns, as in the file
    char const* resName;
    char chain;
    int resSeq;
    double x, y, z;
    char altLoc = ' ';
    char const* record = "ATOM  ";
};

inline std::string AtomLine(AtomSpec const& a, int serial = 1) {
    char line[128];
    std::snprintf(line, sizeof line, "%s%5d %4s%c%3s %c%4d    %8.3f%8.3f%8.3f  1.00 20.00           %c  \n",
                  a.record, serial, a.name, a.altLoc, a.resName, a.chain, a.resSeq, a.x, a.y, a.z,
                  a.name[0] == ' ' ? a.name[1] : a.name[0]);
    return line;
}

inline Chemistry::pdbData::ATOM Record(AtomSpec const& a, int serial = 1) {
    Chemistry::pdbData::ATOM record;
    record.isHetatm = a.record[0] == 'H';
    record.Read(AtomLine(a, serial).c_str());
    return record;
}

}  // namespace chemistry_test
