/*
 * Compares files by what stat reports, and falls back on resolved path text only when neither path
 * can be found.
 */
#include "SameFile.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace Tupex4 {

bool SameFile(std::string const& one, std::string const& other) {
    struct stat first {};
    struct stat second {};
    // Inode numbers are unique only within one device, so both fields must match.
    return stat(one.c_str(), &first) == 0 && stat(other.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool SameWrittenFile(std::string const& one, std::string const& other) {
    struct stat first {};
    struct stat second {};
    bool const first_exists = stat(one.c_str(), &first) == 0;
    bool const second_exists = stat(other.c_str(), &second) == 0;
    if (first_exists && second_exists)
        return S_ISREG(first.st_mode) && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    if (first_exists || second_exists) return false;
    // Both paths made absolute first: a relative path none of whose folders exists
    // would otherwise stay relative while its other spellings become absolute.
    auto const resolved = [](std::string const& path) {
        std::error_code failed;
        auto absolute = std::filesystem::absolute(path, failed);
        // Links in the existing part are resolved and the rest is tidied as text: with no folder
        // "out", out/../m.pdb equals m.pdb.
        if (!failed) absolute = std::filesystem::weakly_canonical(absolute, failed);
        return failed ? std::filesystem::path() : absolute;
    };
    auto const first_path = resolved(one);
    // An empty path marks a failed resolution; without this test two failures would compare equal.
    return !first_path.empty() && first_path == resolved(other);
}

}  // namespace Tupex4
