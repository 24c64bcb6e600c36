#include "ParameterFileSearch.h"

#include "Attachments.h"
#include "CmnDef.h"
#include "ExecutablePath.h"
#include "ProgramTexts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tupex4 {

namespace {

// Why the file cannot serve as the parameter file, in the system's words where it has
// them; empty when it can: a readable regular file that is not empty.
// The run reads the file more than once (the parameters, then the workspace), so only a
// regular file serves: a FIFO or device would be read once and then be empty or hang.
std::string Unusable(std::string const& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::strerror(errno);
    if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(info.st_mode)) return "not a regular file, and the run reads it more than once";
    int const descriptor = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return std::strerror(errno);
    close(descriptor);
    return info.st_size == 0 ? "the file is empty" : "";
}

bool Usable(std::string const& path) { return Unusable(path).empty(); }

std::string Search() {
    std::string const current = "./Tupex4.ini";
    if (Usable(current)) return current;
    if (char const* directory = orv::GetExecutableDirectory()) {
        std::string const beside = std::string(directory) + "Tupex4.ini";  // ends with "/"
        if (Usable(beside)) return beside;
    }
    orv::Utilities::Attachment const installed(&InstalledParameterFile, kProgramTextsKey);
    if (!installed.Empty() && Usable(installed.Data())) return installed.Data();
    return {};
}

}  // namespace

std::string LocateParameterFile(std::string const& given) {
    if (!given.empty()) {
        std::string const problem = Unusable(given);
        if (problem.empty()) return given;
        orv::Color::Scope colour(159);
        orv::get_printf_ptr()("\nError: Can't locate configuration file \"%s\" (%s)\n", given.c_str(), problem.c_str());
        return {};
    }
    std::string const found = Search();
    if (found.empty()) {
        orv::Color::Scope colour(159);
        orv::get_printf_ptr()("\nError: Can't locate configuration file\n");
        return {};
    }
    orv::Color::Scope colour(158);
    orv::get_printf_ptr()("\nUsing parameters from %s\n", found.c_str());
    return found;
}

}  // namespace Tupex4
