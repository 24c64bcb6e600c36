// Text rotamer libraries: the input is loaded as a library file; every type is looked up
// and interpolated, and the library must survive writing it as a binary file and reading
// that back with the same records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzInput.h"
#include "RotLib.h"
#include "RotLibLookups.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string const path = fuzz::InputFile("library.txt", data, size);
    std::unique_ptr<RotamerLibrary> text;
    try {
        text.reset(RotamerLibrary::FromTextFile(path.c_str()));
    } catch (char const*) {
        return 0;
    }
    std::string const binary_path = fuzz::ScratchFolder::Instance().File("library.bin");
    text->WriteAsBinary(binary_path.c_str());
    std::unique_ptr<RotamerLibrary> const binary(RotamerLibrary::FromBinaryFile(binary_path.c_str()));
    if (binary->Id() != text->Id() || std::strcmp(binary->GenDate(), text->GenDate()) != 0) __builtin_trap();

    fuzz::LookUpRotamers(*text, [&](Chemistry::ResidueType type, fuzz::Angles angles,
                                    RotamerInfo const* bin, std::int16_t count) {
        std::int16_t binary_count = 0;
        RotamerInfo const* same = nullptr;
        try {
            same = binary->GetRotamers(type, angles.phi, angles.psi, &binary_count, 0.9);
        } catch (char const*) {
            // The binary library checks each bin's values when it reads it (probabilities
            // summing to 1, angles in range); the text form takes them as written.
            return;
        }
        if (binary_count != count) __builtin_trap();
        if (count > 0 && std::memcmp(bin, same, sizeof(RotamerInfo) * count) != 0) __builtin_trap();
    });
    return 0;
}
