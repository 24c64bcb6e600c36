#include "ParameterFileSearch.h"

#include "Attachments.h"
#include "CmnDef.h"
#include "ExecutablePath.h"
#include "Paths.h"
#include "ProgramTexts.h"

namespace Tupex4 {

namespace {

bool Usable(std::string const& path) { return orv::GetFileSize(path.c_str()) != 0; }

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
    std::string found;
    if (!given.empty()) {
        if (Usable(given)) return given;
    } else {
        found = Search();
        if (!found.empty()) {
            orv::Color::Scope colour(163);
            orv::get_printf_ptr()("\nUsing parameters from %s\n", found.c_str());
            return found;
        }
    }
    orv::Color::Scope colour(159);
    orv::get_printf_ptr()("\nError: Can't locate configuration file\n");
    return {};
}

}  // namespace Tupex4
