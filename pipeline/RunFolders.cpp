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
    // The entry itself, named without the final "/", so that a file is seen as one.
    const std::string entry = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
    const fs::file_status status = fs::status(entry, error);
    if (status.type() == fs::file_type::not_found) {
        if (!must_exist)
            return folder;
        std::cout << "the " << role << " folder does not exist: " << folder << '\n';
        return std::nullopt;
    }
    // A folder that need not exist may still not be a file (a program given in place of
    // the folder that holds it).
    if (!must_exist && (error || status.type() == fs::file_type::directory))
        return folder;
    if (error) {
        std::cout << "the " << role << " folder cannot be used: " << folder << ": " << error.message() << '\n';
        return std::nullopt;
    }
    if (status.type() != fs::file_type::directory) {
        std::cout << "the " << role << " folder is not a folder: " << entry << '\n';
        return std::nullopt;
    }
    return folder;
}

}  // namespace qova
