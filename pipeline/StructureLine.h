// The structure line of a template's PIR record, read as colon-separated fields:
// a keyword beginning with "structure", the structure code, the start residue (the
// template file's residue number at which the aligned row begins) and further fields
// the run does not use, as in "structureX:1abcA:5: :120: :name::-1.00:-1.00".
#pragma once

#include <string>

namespace qova {

struct StructureLine {
    long long start = 0;  // the start residue
    std::string error;    // why the line gives no start residue; empty when it does
    // The chain the line names: its fourth field (the start chain), or when that is blank
    // its sixth (the end chain), without blanks; empty when it names none.
    std::string chain;
};

// Reads the start residue from the third field: a whole decimal integer that columns
// 22-26 of an atom record can hold (-9999 to 99999), blanks around it allowed.
StructureLine read_structure_line(const std::string& line);

}  // namespace qova
