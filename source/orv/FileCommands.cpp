/*
 * Joins name parts into one string and passes it to the shell or to direct system calls. Joining
 * takes two passes of Concatenate: the result of the first, with a null destination, sizes the
 * string that the second fills.
 */
#include "FileCommands.h"

#include "Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace orv {

namespace {

// stat follows symbolic links, so a link to a directory counts as one; a failed stat gives false.
bool IsDirectory(std::string const& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

int System(char const* part1, char const* part2, char const* part3, char const* part4,
           char const* part5, char const* part6, char const* part7, char const* part8,
           char const* part9, char const* part10, char const* part11) {
    std::string command(Concatenate(nullptr, part1, part2, part3, part4, part5, part6, part7,
                                    part8, part9, part10, part11),
                        '\0');
    Concatenate(command.data(), part1, part2, part3, part4, part5, part6, part7, part8, part9,
                part10, part11);
    return std::system(command.c_str());
}

bool CreateDir(char const* part1, char const* part2, char const* part3, char const* part4,
               char const* part5, char const* part6, char const* part7, char const* part8,
               char const* part9) {
    std::string path(
        Concatenate(nullptr, part1, part2, part3, part4, part5, part6, part7, part8, part9), '\0');
    Concatenate(path.data(), part1, part2, part3, part4, part5, part6, part7, part8, part9);
    if (path.empty()) return false;
    // Create every ancestor first, as each component must exist before its child.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0777);
    // Results for the ancestors are ignored because existing ones fail with EEXIST; an ancestor
    // that is really missing makes this call fail. For "/a/b/c" the loop has made "/a" and "/a/b".
    if (mkdir(path.c_str(), 0777) == 0) return true;
    // EEXIST is also reported when a plain file holds the name, hence the directory check.
    return errno == EEXIST && IsDirectory(path);
}

void DeleteFile(char const* path) {
    if (path != nullptr) unlink(path);
}

}  // namespace orv
