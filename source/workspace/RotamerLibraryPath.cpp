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
    if (filePath.empty() || given.is_absolute() || IsFile(given)) return filePath;
    if (parameterFile == nullptr || *parameterFile == 0) return filePath;
    // The folder the parameter file is named in, then, for a parameter file reached
    // through symbolic links, the folder of the file itself.
    std::filesystem::path const parameters(parameterFile);
    std::error_code error;
    std::filesystem::path const real = std::filesystem::canonical(parameters, error);
    for (std::filesystem::path const& folder : {parameters.parent_path(), real.parent_path()}) {
        if (folder.empty()) continue;
        std::filesystem::path const beside = folder / given;
        if (IsFile(beside)) return beside.string();
    }
    return filePath;
}

std::string TUPEX::AbsolutePath(std::string const& path) {
    std::error_code error;
    std::filesystem::path const absolute = std::filesystem::absolute(path, error);
    return error || path.empty() ? path : absolute.string();
}
