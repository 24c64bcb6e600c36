// Converts a text rotamer library into the binary library file that the program reads.
// Usage: rotlib_to_binary <text library> <binary library>
#include <cstdio>
#include <memory>

#include "RotLib.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Usage: %s <text library> <binary library>\n", argv[0]);
        return 2;
    }
    try {
        std::unique_ptr<RotamerLibrary> const library(RotamerLibrary::FromTextFile(argv[1]));
        library->WriteAsBinary(argv[2]);
    } catch (char const* error) {
        std::fprintf(stderr, "%s\n", error);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
