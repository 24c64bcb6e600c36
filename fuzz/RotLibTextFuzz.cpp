// Text rotamer libraries: the input is loaded as a library file; every type is looked up
// and interpolated, and the library must survive writing it as a binary file and reading
// that back with the same records: every bin that the text reader accepted, the binary
// library accepts too.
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
        // A bin that the text does not give holds records of probability 0, which the binary
        // library refuses as damage; a bin it gives passed the binary library's own checks.
        bool given = false;
        for (std::uint16_t k = 0; bin != nullptr && k < text->NumberOfRotamers(type); ++k)
            given = given || bin[k].probability != 0.0f;
        std::int16_t binary_count = 0;
        RotamerInfo const* same = nullptr;
        try {
            same = binary->GetRotamers(type, angles.phi, angles.psi, &binary_count, 0.9);
        } catch (char const*) {
            if (given) __builtin_trap();
            return;
        }
        if (binary_count != count) __builtin_trap();
        if (count > 0 && std::memcmp(bin, same, sizeof(RotamerInfo) * count) != 0) __builtin_trap();
    });
    return 0;
}
