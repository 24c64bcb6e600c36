/*
 * Collects the executable's link and the paths listed in the process's memory map.
 */
#include "ProgramFiles.h"

#include <fstream>
#include <set>

namespace orv {

std::vector<std::string> ProgramFiles() {
    std::vector<std::string> files = {"/proc/self/exe"};
    std::set<std::string> seen;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::size_t const slash = line.find(" /");
        if (slash == std::string::npos) continue;
        std::string const path = line.substr(slash + 1);
        // A file is usually mapped in several ranges, so the set lets its path through once.
        if (path.find(" (deleted)") == std::string::npos && seen.insert(path).second) files.push_back(path);
    }
    return files;
}

}  // namespace orv
