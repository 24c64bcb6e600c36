// Symmetry-operator lines: the input is one line of a custom symmetry-operator file; it is
// read, written back, and the written line must read again.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "CrystalSymmetryOperator.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    fuzz::Text const line(data, size);
    Chemistry::CrystalSymmetryOperator op;
    try {
        op.Read(line.c_str());
    } catch (char const*) {
        return 0;
    }
    char written[Chemistry::CrystalSymmetryOperator::kLineCapacity + 1] = "#";
    int const length = op.Write(written + 1);
    if (length != static_cast<int>(std::strlen(written + 1))) __builtin_trap();
    Chemistry::CrystalSymmetryOperator again;
    again.Read(written);
    return 0;
}
