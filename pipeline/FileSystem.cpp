#include "FileSystem.h"

#include <filesystem>
#include <fstream>

namespace qova {

namespace fs = std::filesystem;

bool make_dir(const std::string& path)
{
    std::error_code error;
    fs::create_directory(path, error);
    return !error && fs::is_directory(path, error);
}

bool copy_file(const std::string& from, const std::string& to)
{
    std::error_code error;
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, error) && !error;
}

bool move_file(const std::string& from, const std::string& to)
{
    std::error_code error;
    fs::rename(from, to, error);
    if (!error)
        return true;
    // A rename across file systems fails; copy and remove instead.
    if (!copy_file(from, to))
        return false;
    return remove_file(from);
}

bool remove_file(const std::string& path)
{
    std::error_code error;
    return fs::remove(path, error) && !error;
}

bool write_lines(const std::string& path, const std::vector<std::string>& lines)
{
    std::ofstream out(path, std::ios::trunc);
    for (const auto& line : lines)
        out << line << '\n';
    return static_cast<bool>(out.flush());
}

}  // namespace qova
