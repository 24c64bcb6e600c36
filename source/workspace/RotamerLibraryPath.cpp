#include "RotamerLibraryPath.h"

#include <filesystem>
#include <system_error>

namespace {

bool IsFile(std::filesystem::path const& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::string TUPEX::RotamerLibraryPath(std::string const& filePath, char const* parameterFile) {
    std::filesystem::path const given(filePath);
    if (filePath.empty() || IsFile(given) || given.is_absolute()) return filePath;
    if (parameterFile == nullptr) return filePath;
    std::filesystem::path const folder = std::filesystem::path(parameterFile).parent_path();
    if (folder.empty()) return filePath;
    std::filesystem::path const beside = folder / given;
    return IsFile(beside) ? beside.string() : filePath;
}
