/*
 * Resolves the library path given by a parameter file to a file on disk and words the message for
 * one that is not found. The lookup tries the path as given, then the parameter file's folder,
 * then the folder its link leads to. The message names the same folders in the same order, so the
 * two functions must change together.
 */
#include "RotamerLibraryPath.h"

#include "TextStream.h"

#include <filesystem>
#include <system_error>

namespace {

bool IsFile(std::filesystem::path const& path) {
    // With an error code the query cannot throw for a missing or unreadable path; it just yields
    // false.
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
    // For a parameter file that does not exist this is an empty path, whose empty parent the loop
    // skips.
    std::filesystem::path const real = std::filesystem::canonical(parameters, error);
    for (std::filesystem::path const& folder : {parameters.parent_path(), real.parent_path()}) {
        // A bare name such as "p.ini" has no parent; its folder is the working folder, already
        // tried above.
        if (folder.empty()) continue;
        std::filesystem::path const beside = folder / given;
        if (IsFile(beside)) return beside.string();
    }
    return filePath;
}

std::string TUPEX::AbsolutePath(std::string const& path) {
    std::error_code error;
    std::filesystem::path const absolute = std::filesystem::absolute(path, error);
    // An empty path stays empty instead of becoming the working folder.
    return error || path.empty() ? path : absolute.string();
}

std::string TUPEX::RotamerLibraryNotFound(std::string const& filePath, char const* parameterFile) {
    std::string const parameters = parameterFile != nullptr ? parameterFile : "";
    orv::TextStream text;
    text << "\"FilePath = " << filePath << "\" of [RotLib] in \"" << parameters << "\"";
    std::filesystem::path const given(filePath);
    if (filePath.empty()) {
        text << " names no file";
    } else if (!given.is_absolute()) {
        std::error_code error;
        text << " was looked for in the working folder \"" << std::filesystem::current_path(error).string() << "\"";
        std::filesystem::path folder = std::filesystem::path(parameters).parent_path();
        if (folder.empty()) folder = ".";
        text << " and beside the parameter file, in \"" << folder.string() << "\"";
        // A parameter file reached through a link is also read from its own folder.
        std::filesystem::path const real = std::filesystem::canonical(parameters, error).parent_path();
        // For an unlinked parameter file both folders are the same one, which would otherwise be
        // printed twice.
        if (!real.empty() && !std::filesystem::equivalent(folder, real, error)) text << " and \"" << real.string() << "\"";
    }
    text << "; set FilePath to the library's path";
    return text.str();
}
