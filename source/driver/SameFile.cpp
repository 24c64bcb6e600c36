#include "SameFile.h"

#include <sys/stat.h>

namespace Tupex4 {

bool SameFile(std::string const& one, std::string const& other) {
    struct stat first {};
    struct stat second {};
    return stat(one.c_str(), &first) == 0 && stat(other.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

}  // namespace Tupex4
