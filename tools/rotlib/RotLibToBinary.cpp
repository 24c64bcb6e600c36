// Converts a text rotamer library into the binary library file that the program reads.
// Usage: rotlib_to_binary <text library> <binary library>
// A text library is refused, naming the file, for whatever the program would refuse in the
// binary library it gives: a value out of range or a bin that does not sum to 1 (with its
// lines), and a residue type or a bin missing, bins of a type that list other rotamers, or
// more rotamers per bin than a residue takes.
// The binary library is written beside its place under a temporary name and renamed over
// it once complete, so that a refused text library leaves an earlier binary one as it was.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "RotLib.h"
#include "RotLibBinCheck.h"

namespace {

int Refuse(std::string const& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return 1;
}

bool SameFile(char const* one, char const* other) {
    struct stat a {};
    struct stat b {};
    return stat(one, &a) == 0 && stat(other, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Usage: %s <text library> <binary library>\n", argv[0]);
        return 2;
    }
    char const* const text = argv[1];
    char const* const binary = argv[2];
    if (SameFile(text, binary))
        return Refuse(std::string("\nError: The binary library \"") + binary + "\" is the text library \"" + text +
                      "\": writing it would destroy it");
    std::string temporary = std::string(binary) + ".tmp.XXXXXX";
    int const descriptor = mkstemp(temporary.data());
    if (descriptor < 0)
        return Refuse(std::string("\nError: Can't write the binary library \"") + binary + "\" (" +
                      std::strerror(errno) + ")");
    // The mode a file created by the shell gets, not the private one of a temporary file.
    mode_t const mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
    close(descriptor);
    try {
        std::unique_ptr<RotamerLibrary> const library(RotamerLibrary::FromTextFile(text));
        if (std::string const fault = RotLibCheck::LibraryFault(*library); !fault.empty()) {
            std::remove(temporary.c_str());
            return Refuse(std::string("\nError: The rotamer text library \"") + text + "\" " + fault);
        }
        library->WriteAsBinary(temporary.c_str());
    } catch (char const* error) {
        std::remove(temporary.c_str());
        return Refuse(error);
    }
    if (std::rename(temporary.c_str(), binary) != 0) {
        int const reason = errno;
        std::remove(temporary.c_str());
        return Refuse(std::string("\nError: Can't write the binary library \"") + binary + "\" (" +
                      std::strerror(reason) + ")");
    }
    return 0;
}
