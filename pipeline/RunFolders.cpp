#include "RunFolders.h"

#include <filesystem>
#include <iostream>

namespace qova {

namespace fs = std::filesystem;

std::optional<std::string> usable_folder(const std::string& role, const std::string& argument, bool must_exist)
{
    if (argument.empty()) {
        std::cout << "the " << role << " folder is not given: the argument is empty\n";
        return std::nullopt;
    }
    std::error_code error;
    std::string folder = fs::absolute(argument, error).lexically_normal().string();
    if (error) {
        std::cout << "the " << role << " folder cannot be found: " << argument << '\n';
        return std::nullopt;
    }
    if (folder.back() != '/')
        folder += '/';
    if (must_exist && !fs::is_directory(folder, error)) {
        std::cout << "the " << role << " folder does not exist: " << folder << '\n';
        return std::nullopt;
    }
    return folder;
}

}  // namespace qova
