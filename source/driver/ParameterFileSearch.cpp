#include "ParameterFileSearch.h"

#include "Attachments.h"
#include "CmnDef.h"
#include "ExecutablePath.h"
#include "ParameterFileCheck.h"
#include "ProgramTexts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tupex4 {

namespace {

// Why the file cannot serve as the parameter file, in the system's words where it has
// them; empty when it can: a readable regular file that is not empty. `missing` tells a
// path where no file is, or an empty one, which the search passes over.
// The run reads the file more than once (the parameters, then the workspace), so only a
// regular file serves: a FIFO or device would be read once and then be empty or hang.
std::string Unusable(std::string const& path, bool* missing = nullptr) {
    if (missing != nullptr) *missing = false;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        int const error = errno;
        if (missing != nullptr) *missing = error == ENOENT;
        return std::strerror(error);
    }
    if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(info.st_mode)) return "not a regular file, and the run reads it more than once";
    int const descriptor = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return std::strerror(errno);
    close(descriptor);
    if (info.st_size != 0) return "";
    if (missing != nullptr) *missing = true;
    return "the file is empty";
}

// The places searched, in order: the current folder, the executable's, the installation's.
std::vector<std::string> Places() {
    std::vector<std::string> places = {"./Tupex4.ini"};
    if (char const* directory = orv::GetExecutableDirectory())
        places.push_back(std::string(directory) + "Tupex4.ini");  // ends with "/"
    orv::Utilities::Attachment const installed(&InstalledParameterFile, kProgramTextsKey);
    if (!installed.Empty()) places.emplace_back(installed.Data());
    return places;
}

void PrintError(std::string const& text) {
    orv::Color::Scope colour(159);
    orv::get_printf_ptr()("%s", text.c_str());
}

// The first usable file of the places; empty, after printing why, when none is. A file
// that is there but cannot be read is refused, not passed over for another one.
std::string Search() {
    std::vector<std::string> const places = Places();
    for (std::string const& place : places) {
        bool missing = false;
        std::string const problem = Unusable(place, &missing);
        if (problem.empty()) return place;
        if (missing) continue;
        PrintError("\nError: Can't use the parameter file \"" + place + "\" (" + problem +
                   "); name the parameter file with -p\n");
        return {};
    }
    std::string list;
    for (std::size_t i = 0; i < places.size(); ++i)
        list += std::string(i == 0 ? "" : i + 1 == places.size() ? " or " : ", ") + "\"" + places[i] + "\"";
    PrintError("\nError: Can't locate configuration file: there is none (or an empty one) at " + list +
               "; name the parameter file with -p\n");
    return {};
}

// The file found or named, unless it gives no parameters at all (a PDB file named by
// mistake): refused as a whole then, as the workspace would fall back on its built-in ones.
std::string GivingParameters(std::string const& path) {
    std::string const problem = TUPEX::ParameterFileProblem(path.c_str());
    if (problem.empty()) return path;
    PrintError("\nError: The parameter file \"" + path + "\" gives no parameters (" + problem + ")\n");
    return {};
}

}  // namespace

std::string LocateParameterFile(std::string const& given) {
    if (!given.empty()) {
        std::string const problem = Unusable(given);
        if (problem.empty()) return GivingParameters(given);
        orv::Color::Scope colour(159);
        orv::get_printf_ptr()("\nError: Can't locate configuration file \"%s\" (%s)\n", given.c_str(), problem.c_str());
        return {};
    }
    std::string const found = Search();
    if (found.empty()) return {};
    {
        orv::Color::Scope colour(158);
        orv::get_printf_ptr()("\nUsing parameters from %s\n", found.c_str());
    }
    return GivingParameters(found);
}

}  // namespace Tupex4
