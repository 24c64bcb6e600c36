// Binary rotamer libraries: the input is opened as a library file (its header is checked
// at once, its bins are read when first asked for); every type is looked up and
// interpolated at a few backbone angles. A damaged library is refused with an error text
// naming it; an internal assertion instead is a finding.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzInput.h"
#include "RotLib.h"
#include "RotLibLookups.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string const path = fuzz::InputFile("library.bin", data, size);
    try {
        std::unique_ptr<RotamerLibrary> const library(RotamerLibrary::FromBinaryFile(path.c_str()));
        fuzz::LookUpRotamers(*library, [](auto&&...) {}, true);
    } catch (char const* text) {
        if (fuzz::IsAssertion(text)) __builtin_trap();
    }
    return 0;
}
