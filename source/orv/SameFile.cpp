/*
 * Decides whether two paths lead to one file, both for files that exist and for files yet to be
 * made. Existing files are compared by the device and inode that stat reports. When neither path
 * exists, each is reduced to the absolute place a write would create, and those texts are
 * compared.
 */
#include "SameFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace orv {

namespace {

// Links that lead to further links this often are a loop.
constexpr int kMaxLinkHops = 40;

std::string Folder(std::string const& path) {
    std::size_t const slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Tests the folder, not the path itself, with the folder's own links resolved. So where /dev/fd
// links to /proc/self/fd, "/dev/fd/1" counts as inside /proc.
bool InProc(std::string const& path) {
    std::error_code failed;
    std::filesystem::path const folder =
        std::filesystem::weakly_canonical(std::filesystem::absolute(Folder(path).empty() ? "." : Folder(path), failed),
                                          failed);
    std::string const text = folder.string();
    return !failed && (text == "/proc" || text.starts_with("/proc/"));
}

}  // namespace

std::string FollowLinks(std::string path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode) || InProc(path)) return path;
        // Some file systems report size 0 for a link, hence the fallback of 4095. The extra byte
        // reveals truncation: a text that fills the buffer may have been cut, so the path reached
        // so far is returned.
        std::vector<char> text(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4095) + 1);
        ssize_t const length = readlink(path.c_str(), text.data(), text.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= text.size()) return path;
        std::string const link(text.data(), static_cast<std::size_t>(length));
        // A relative link starts from the folder holding it: "a/b" linking to "c" becomes "a/c".
        path = link[0] == '/' ? link : Folder(path) + link;
    }
    return path;
}

std::string WrittenPlace(std::string const& path) {
    std::error_code failed;
    // The chain is followed first because weakly_canonical resolves only the part that exists and
    // would leave a dangling link under its own name.
    auto place = std::filesystem::absolute(FollowLinks(path), failed);
    if (!failed) place = std::filesystem::weakly_canonical(place, failed);
    return failed ? std::string() : place.string();
}

std::optional<FileIdentity> IdentityOf(std::string const& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

bool KeepsNothingWritten(struct stat const& info) { return S_ISCHR(info.st_mode); }

bool WriteDestroys(std::string const& written, std::string const& read) {
    struct stat first {};
    struct stat second {};
    return stat(written.c_str(), &first) == 0 && stat(read.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino && !KeepsNothingWritten(first);
}

bool SameWrittenFile(std::string const& one, std::string const& other) {
    struct stat first {};
    struct stat second {};
    bool const first_exists = stat(one.c_str(), &first) == 0;
    bool const second_exists = stat(other.c_str(), &second) == 0;
    if (first_exists && second_exists)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino && !KeepsNothingWritten(first);
    if (first_exists || second_exists) return false;
    // Both made absolute with their links followed: a dangling link and the path it
    // leads to are one file once written.
    std::string const first_place = WrittenPlace(one);
    // Without the empty check, two places that both failed to resolve would compare equal.
    return !first_place.empty() && first_place == WrittenPlace(other);
}

}  // namespace orv
