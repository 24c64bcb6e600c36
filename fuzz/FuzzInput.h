// Shared pieces of the fuzz targets: the input as a NUL-terminated text, the input as a
// file for readers that take a path (in a folder of this process, removed at exit), and
// a console that prints nothing so that the readers' messages do not slow the runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CmnDef.h"

namespace fuzz {

// The input bytes followed by a NUL, in a heap block of exactly that size so that a
// read past the end is caught; readers of C texts see it up to its first NUL.
class Text {
public:
    Text(void const* data, std::size_t size) : bytes_(size + 1) {
        if (size > 0) std::memcpy(bytes_.data(), data, size);
    }
    char const* c_str() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size() - 1; }
    std::string str() const { return std::string(bytes_.data(), size()); }

private:
    std::vector<char> bytes_;
};

// A private folder under the system's temporary directory, made on first use and
// removed with its content when the process ends normally.
class ScratchFolder {
public:
    static ScratchFolder& Instance() {
        static ScratchFolder folder;
        return folder;
    }
    std::string File(char const* name) const { return (path_ / name).string(); }

private:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tupex_fuzz_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::filesystem::path path_;
};

// Writes the input into the file `name` of the scratch folder and returns its path.
inline std::string InputFile(char const* name, std::uint8_t const* data, std::size_t size) {
    std::string const path = ScratchFolder::Instance().File(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<char const*>(data), static_cast<std::streamsize>(size));
    return path;
}

// Sends the console print function and stream nowhere for the whole run.
inline void MuteConsole() {
    static std::ofstream nowhere;
    orv::set_printf_ptr(orv::void_print_func);
    orv::set_cout_ptr(&nowhere);
}

}  // namespace fuzz
