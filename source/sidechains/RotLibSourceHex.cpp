// Writes a library as a source data table that defines DefaultRotLibData::GetRotamersChunk
// with the library's records, for a program that carries its rotamers built in.
#include <cstdio>
#include <memory>

#include "CmnDef.h"
#include "RotLibFile.h"
#include "RotLib.h"

namespace {

constexpr char kUnit[] = "RotLib";
constexpr int kTypes = Chemistry::ResidueType::NumberOfTypes;
// Codes 0 to 17 have chi angles; the table's pointers for ALA and GLY are always null.
constexpr int kTypesWithChis = 18;


// The same name spells the enumerator, the array suffix and the pointer table entry, so the
// generated parts refer to each other correctly.
char const* TypeName(int code) { return Chemistry::ResidueType(code, 0).Name(); }

}  // namespace

// Emits the parts in the order C++ needs: the rotamer counts and arrays come before the pointer
// table and function that use them.
void RotamerLibrary::WriteAsSourceHex(char const* path) const {
    RotLibFile const file(std::fopen(path, "w"));
    FILE* const f = file.get();
    ORV_ASSERT(f != NULL, kUnit, "Can't open file for writing");

    std::fprintf(f, "#include \"RotLib.h\"\n\nnamespace DefaultRotLibData {\n\n");
    std::fprintf(f, "using namespace Chemistry;\n\nenum {\n");
    for (int code = 0; code < kTypes; ++code) {
        std::fprintf(f, "%s%s = ResidueType::%s%s", code % 4 == 0 ? "    " : " ", TypeName(code),
                     TypeName(code), code + 1 < kTypes ? "," : "");
        if (code % 4 == 3) std::fprintf(f, "\n");
    }
    std::fprintf(f, "};\n\n");

    // These counts are rotamers per bin; a type's whole array holds 1296 times as many records.
    std::fprintf(f, "static short const Number_Of_Rotamers[ResidueType::NumberOfTypes] = {");
    for (int code = 0; code < kTypes; ++code)
        std::fprintf(f, "%s%3d", code == 0 ? "" : ",", NumberOfRotamers(Chemistry::ResidueType(code, 0)));
    std::fprintf(f, "};\n\n");

    char words[80];
    for (int code = 0; code < kTypes; ++code) {
        Chemistry::ResidueType const type(code, 0);
        int const n = NumberOfRotamers(type);
        // A type without rotamers gets no array, since C++ has no arrays of length zero; its table
        // entry below must then be nullptr.
        if (n == 0) continue;
        // The length is in 32-bit words: 3 rotamers per bin give 3 * 1296 * 7 = 27216.
        std::fprintf(f, "static RotamerInfo::element_type const rotChunk_%s[%d] = {\n",
                     TypeName(code), n * 1296 * RotamerInfo::ElementsPerInstance());
        // Bins go out in index order with psi running fastest: b = 700 is phi index 19 and psi
        // index 16, so -170 and 160 degrees. Each bin must yield n records, or later bins shift
        // against the declared length.
        for (int b = 0; b < 1296; ++b) {
            std::int16_t count = 0;
            RotamerInfo const* const bin =
                GetRotamers(type, BinAngle(b / 36), BinAngle(b % 36), &count, -1.0);
            if (b > 0) std::fprintf(f, ",\n\n");
            for (int k = 0; k < count; ++k) {
                bin[k].WriteAsHex(words);
                std::fprintf(f, "%s\t%s", k == 0 ? "" : ",\n", words);
            }
        }
        std::fprintf(f, "\n};\n\n");
    }

    std::fprintf(f,
                 "static RotamerInfo::element_type const* const "
                 "RotamersChunk[ResidueType::NumberOfTypes] = {\n");
    for (int code = 0; code < kTypes; ++code) {
        // Must stay in step with the array loop: a name without its array would not compile.
        bool const defined =
            code < kTypesWithChis && NumberOfRotamers(Chemistry::ResidueType(code, 0)) != 0;
        std::fprintf(f, "    %s%s%s\n", defined ? "rotChunk_" : "nullptr",
                     defined ? TypeName(code) : "", code + 1 < kTypes ? "," : "");
    }
    std::fprintf(f, "};\n\n");

    // The generated function indexes both tables unchecked, so residue_index must be a valid type
    // code.
    std::fprintf(f,
                 "void const* GetRotamersChunk(std::int16_t residue_index, "
                 "std::int16_t& rotamers_number) {\n"
                 "    rotamers_number = Number_Of_Rotamers[residue_index];\n"
                 "    return RotamersChunk[residue_index];\n"
                 "}\n\n"
                 "}  // namespace DefaultRotLibData\n");
}
